// The standard error box: its text, the one place every handler error reaches, and Cancel.

#include <QAbstractButton>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <stdexcept>

#include "window_driver.h"

using namespace quarvel;
using namespace quarvel::test;

namespace {

// An object whose event handler fails, as a handler of the window may.
class FailingReceiver : public QObject {
 public:
  // Only QEvent::User throws; other events get QObject's normal handling, so creating and
  // destroying the receiver raises nothing.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) throw std::runtime_error("Event handler failed");
    return QObject::event(event);
  }
};

}  // namespace

// Most tests record the boxes instead of showing them. onlyTheCancelButtonKills calls askErrorBox
// for the real dialog, and cancelEndsTheProgram installs a hook that answers at once.
class TestErrorBox : public QObject {
  Q_OBJECT

 private slots:
  void composesTheText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("full stop added") << QStringLiteral("File not found") << "File not found.";
    QTest::newRow("full stop kept") << QStringLiteral("Invalid input.") << "Invalid input.";
    QTest::newRow("conversion error")
        << QStringLiteral("\"abc\" is an invalid float (resistivity, row 9, column 5)")
        << "\"abc\" is an invalid float (resistivity, row 9, column 5).";
  }
  void composesTheText() {
    QFETCH(QString, message);
    QFETCH(QString, firstLine);
    QCOMPARE(errorBoxText(message),
             firstLine + QStringLiteral("\n\nPress OK to ignore and risk data corruption.\n"
                                        "Press Cancel to kill the program."));
  }

  void eventHandlerErrorsReachTheBox() {
    ErrorBoxRecorder boxes;
    FailingReceiver receiver;
    QEvent event(QEvent::User);
    // sendEvent delivers at once through QCoreApplication::notify, so the exception must be caught
    // on that path or it would reach this test. The event may live on the stack because sendEvent
    // does not take ownership.
    QCoreApplication::sendEvent(&receiver, &event);
    QCOMPARE(boxes.texts(), QStringList{boxText("Event handler failed.")});
  }

  void commandErrorsLeaveTheWindowUsable() {
    QTemporaryDir workDir;
    const QString previousDir = QDir::currentPath();
    // A relative path used during the test now resolves inside the temporary folder. The old
    // directory is restored before workDir is destroyed.
    QVERIFY(QDir::setCurrent(workDir.path()));
    ErrorBoxRecorder boxes;
    auto form = openWindow();
    // Save As before any mesh file: the count boxes hold their start texts.
    form->Button9->click();
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY(boxes.texts().front().startsWith("\"Edit1\" is an invalid integer"));
    QVERIFY(form->isVisible());
    QVERIFY(form->PageControl1->isEnabled());
    loadExampleMesh(*form);
    // Still the one box from Save As: loading a mesh after the error works and adds no second.
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY(form->store().MeshLoaded);
    QVERIFY(QDir::setCurrent(previousDir));
  }

  // The real box, answered as a user would: only its Cancel button ends the program.
  void onlyTheCancelButtonKills_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("kills");
    // QMessageBox normally treats Escape and the close button as Cancel, so these rows prove that
    // the box tells them apart from a click on Cancel.
    QTest::newRow("Escape") << "escape" << false;
    QTest::newRow("the box's close button") << "close" << false;
    QTest::newRow("Enter") << "enter" << false;
    QTest::newRow("the Cancel button") << "cancel" << true;
  }
  void onlyTheCancelButtonKills() {
    QFETCH(QString, answer);
    QFETCH(bool, kills);
    bool answered = false;
    // Armed before askErrorBox, which blocks until the box is answered; the timer fires inside the
    // box's own event loop.
    QTimer::singleShot(50, [&answered, answer] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      answered = true;
      if (answer == "escape") QTest::keyClick(box, Qt::Key_Escape);
      if (answer == "enter") QTest::keyClick(box, Qt::Key_Return);
      if (answer == "close") box->close();
      if (answer == "cancel") box->button(QMessageBox::Cancel)->click();
    });
    const ErrorBoxChoice choice = askErrorBox(errorBoxText(QStringLiteral("A test error")));
    // Without this, an Ignore returned with no box on screen would pass three of the four rows.
    QVERIFY(answered);
    QCOMPARE(choice, kills ? ErrorBoxChoice::Kill : ErrorBoxChoice::Ignore);
  }

  void cancelEndsTheProgram() {
    const ErrorBoxHook previous =
        setErrorBoxHook([](const QString&) { return ErrorBoxChoice::Kill; });
    auto form = openWindow();
    QEventLoop loop;
    // The click must happen inside loop.exec(), since an exit requested before a loop runs does
    // not end it. Save As fails in a fresh window, as in commandErrorsLeaveTheWindowUsable, and
    // the hook answers Kill.
    QTimer::singleShot(0, form.get(), [&form] { form->Button9->click(); });
    const int code = loop.exec();
    // Restored before the comparison, because a failing QCOMPARE returns from the test and would
    // leave the Kill hook installed.
    setErrorBoxHook(previous);
    QCOMPARE(code, EXIT_FAILURE);
  }
};

QUARVEL_WINDOW_TEST_MAIN(TestErrorBox)
#include "test_error_box.moc"
