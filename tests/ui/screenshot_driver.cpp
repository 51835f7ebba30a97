// Builds the workbench window, drives it through a typical session and saves a PNG of
// every tab. Used by tools/screenshots.sh under a virtual X display.
//
// usage: quarvel_screenshots <output directory> <examples directory>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <cstdio>

#include "ui/application.h"
#include "ui/error_box.h"
#include "ui/file_name_edit.h"
#include "ui/main_window.h"

namespace {

bool save(QWidget& window, const QDir& out, const QString& name) {
  QApplication::processEvents();
  const QString path = out.filePath(name + QStringLiteral(".png"));
  const bool ok = window.grab().save(path);
  std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
  return ok;
}

QString fileStem(QString caption) {
  caption = caption.toLower();
  for (QChar& c : caption)
    if (!c.isLetterOrNumber()) c = QLatin1Char('-');
  while (caption.endsWith(QLatin1Char('-'))) caption.chop(1);
  return caption;
}

}  // namespace

int main(int argc, char** argv) {
  quarvel::QuarvelApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: quarvel_screenshots <output directory> <examples directory>\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  const QDir examples(QString::fromLocal8Bit(argv[2]));
  int errors = 0;
  quarvel::setErrorBoxHook([&errors](const QString& text) {
    ++errors;
    std::fprintf(stderr, "error box:\n%s\n", qPrintable(text));
    return quarvel::ErrorBoxChoice::Ignore;
  });

  quarvel::TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  bool ok = save(form, out, QStringLiteral("00-start-up-notice"));

  form.Button10->click();
  form.FileNameEdit3->acceptFile(examples.filePath(QStringLiteral("example.msh")));
  form.Button5->click();
  ok = save(form, out, QStringLiteral("01-configuration-panel")) && ok;
  form.Button7->click();
  form.FileNameEdit2->acceptFile(examples.filePath(QStringLiteral("example.crv")));
  form.Button1->click();
  // The section plot at the bar's start values.
  form.Button4->click();
  form.Button2->click();

  for (int i = 0; i < form.PageControl1->count(); ++i) {
    form.PageControl1->setCurrentIndex(i);
    const QString name = QStringLiteral("%1-%2")
                             .arg(i + 2, 2, 10, QLatin1Char('0'))
                             .arg(fileStem(form.PageControl1->tabText(i)));
    ok = save(form, out, name) && ok;
  }

  // The section at twice the scale, then its settings panel.
  form.PageControl1->setCurrentWidget(form.TabSheet2);
  form.Edit11->setText(QStringLiteral("2.0"));
  form.Button2->click();
  ok = save(form, out, QStringLiteral("09-graph-scale-2")) && ok;
  form.Button12->click();
  ok = save(form, out, QStringLiteral("10-section-settings-panel")) && ok;
  form.Button13->click();

  // The diagnostics tab with the output of test -4 (its buttons are disabled in use).
  form.PageControl1->setCurrentWidget(form.TabSheet8);
  form.Button19->setEnabled(true);
  form.Button19->click();
  form.Button19->setEnabled(false);
  ok = save(form, out, QStringLiteral("11-diagnostics-output")) && ok;
  return ok && errors == 0 ? 0 : 1;
}
