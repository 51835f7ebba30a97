// Calculate: result tables, progress bar, computed curves, and the errors that stop it.

#include <QFile>
#include <QLineSeries>
#include <QProgressBar>
#include <QScatterSeries>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cmath>
#include <vector>

#include "model/calc_input.h"
#include "model/mesh_file.h"
#include "model/number_text.h"
#include "numerics/pipeline.h"
#include "window_driver.h"

using namespace quarvel;
using namespace quarvel::test;

namespace {

// Results of the numerical core for a model, period by period: [k][c].
struct Reference {
  std::vector<std::vector<long double>> rhoa;
  std::vector<std::vector<long double>> phase;
};

Reference computeReference(const ModelStore& store) {
  const MeshModel model = meshModelFromStore(store);
  Reference ref;
  ref.rhoa.resize(static_cast<std::size_t>(model.nfreq) + 1);
  ref.phase.resize(static_cast<std::size_t>(model.nfreq) + 1);
  ComputeOptions options;
  options.solver = SolverKind::Dense;
  computeResponses(model, options, [&](const PeriodResult& r) {
    for (int c = 0; c < model.ndy; ++c) {
      ref.rhoa[static_cast<std::size_t>(r.k)].push_back(r.te.rhoa[static_cast<std::size_t>(c)]);
      ref.phase[static_cast<std::size_t>(r.k)].push_back(r.te.phase[static_cast<std::size_t>(c)]);
    }
  });
  return ref;
}

QString fixed61(long double value) {
  return QString::fromStdString(formatFixed(value, 6, 1));
}

// Shrinks the example to its first three periods through the Configuration panel.
void keepThreePeriods(TForm1& form) {
  form.Button5->click();
  form.Edit1->setText(QStringLiteral("3"));
  form.Button6->click();
}

// Records the value a progress bar shows each time it is painted.
class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(QProgressBar* bar) : bar_(bar) { bar_->installEventFilter(this); }
  QList<int> paintedValues;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == bar_ && event->type() == QEvent::Paint &&
        (paintedValues.isEmpty() || paintedValues.back() != bar_->value()))
      paintedValues.append(bar_->value());
    return false;
  }

 private:
  QProgressBar* bar_;
};

}  // namespace

class TestCalculate : public QObject {
  Q_OBJECT

 private slots:
  void doesNothingWithoutAModel() {
    ErrorBoxRecorder boxes;
    auto form = openWindow();
    const ModelStore before = form->store();
    int barChanges = 0;
    connect(form->ProgressBar1, &QProgressBar::valueChanged, [&barChanges] { ++barChanges; });
    form->Button1->click();
    QCOMPARE(boxes.texts(), QStringList());
    QVERIFY(form->store() == before);
    QCOMPARE(barChanges, 0);
    QVERIFY(!form->ProgressBar1->isVisible());
  }

  void fillsBothTablesAndTheSiteCurves() {
    ErrorBoxRecorder boxes;
    auto form = openWindow();
    loadExampleMesh(*form);
    loadExampleCurves(*form);
    const Reference ref = computeReference(form->store());
    const DArray periods = meshModelFromStore(form->store()).periodS;

    form->Button1->click();
    QCOMPARE(boxes.texts(), QStringList());
    QVERIFY(!form->ProgressBar1->isVisible());
    for (int k = 1; k <= 13; ++k)
      for (int c = 1; c <= 19; ++c) {
        const auto kk = static_cast<std::size_t>(k);
        const auto cc = static_cast<std::size_t>(c);
        QCOMPARE(form->StringGrid5->cellText(c, k), fixed61(ref.rhoa[kk][cc]));
        QCOMPARE(form->StringGrid10->cellText(c, k), fixed61(ref.phase[kk][cc]));
      }
    QCOMPARE(form->StringGrid5->cellText(0, 13), QStringLiteral("13"));
    QCOMPARE(form->StringGrid5->cellText(19, 0), QStringLiteral("20"));

    // Site m stands at node p and plots table column p - 1, from the unrounded values.
    const int nodes[] = {4, 8, 11, 15, 18};
    for (int m = 1; m <= 5; ++m) {
      const QList<QPointF> points = form->computedSeries(m)->points();
      QCOMPARE(points.size(), 13);
      for (int k = 1; k <= 13; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        const long double rhoa = ref.rhoa[kk][static_cast<std::size_t>(nodes[m - 1] - 1)];
        QCOMPARE(points[k - 1].x(), static_cast<double>(std::log10(periods[kk])));
        QCOMPARE(points[k - 1].y(), static_cast<double>(std::log10(rhoa)));
      }
      // Observed points, visibility and titles stay as the curve file left them.
      QCOMPARE(form->observedSeries(m)->count(), 13);
      QVERIFY(!form->soundingChart(m)->isHidden());
    }
    for (int m = 6; m <= 12; ++m) QCOMPARE(form->computedSeries(m)->count(), 0);

    // The Phase TE tab shows its table.
    form->PageControl1->setCurrentWidget(form->TabSheet5);
    QVERIFY(form->StringGrid10->isVisible());
  }

  // Sea water (0.3 ohm-m), a 12.7 ohm-m cell and a 37.5 m row: the window computes with
  // these very numbers, as a model read straight from the file does.
  void computesFractionalValuesAsTheFileGivesThem() {
    ErrorBoxRecorder boxes;
    auto form = openWindow();
    const QString path =
        QStringLiteral(QUARVEL_SOURCE_DIR "/tests/data/model/sea_and_fractions.msh");
    form->FileNameEdit3->acceptFile(path);
    QCOMPARE(form->StringGrid3->cellText(1, 4), QStringLiteral("0.3"));
    QCOMPARE(form->StringGrid2->cellText(1, 4), QStringLiteral("37.5"));
    form->Button1->click();
    QCOMPARE(boxes.texts(), QStringList());

    const MeshModel model = readMeshModelFile(path.toStdString());
    ComputeOptions options;
    int rows = 0;
    computeResponses(model, options, [&](const PeriodResult& r) {
      ++rows;
      for (int c = 1; c <= model.ndy - 1; ++c) {
        QCOMPARE(form->StringGrid5->cellText(c, r.k), fixed61(r.te.rhoa[c]));
        QCOMPARE(form->StringGrid10->cellText(c, r.k), fixed61(r.te.phase[c]));
      }
      // Site 1 stands at node 3: its curve holds the unrounded value of column 2.
      QCOMPARE(form->computedSeries(1)->at(r.k - 1).y(),
               static_cast<double>(std::log10(r.te.rhoa[2])));
    });
    QCOMPARE(rows, 3);
  }

  void progressMovesWithEveryPeriod() {
    ErrorBoxRecorder boxes;
    auto form = openWindow();
    loadExampleMesh(*form);
    keepThreePeriods(*form);
    form->Edit16->setText(QStringLiteral("3"));
    form->computedSeries(4)->append(0.0, 1.0);

    QList<int> shown;
    connect(form->ProgressBar1, &QProgressBar::valueChanged, [&](int value) {
      if (form->ProgressBar1->isVisible()) shown.append(value);
    });
    PaintRecorder paints(form->ProgressBar1);
    form->Button1->click();
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(shown, QList<int>({33, 67, 100}));
    // The bar is painted after every period, while the calculation still runs.
    QVERIFY2(paints.paintedValues.contains(33) && paints.paintedValues.contains(67) &&
                 paints.paintedValues.contains(100),
             qPrintable(QString::number(paints.paintedValues.size())));
    QVERIFY(!form->ProgressBar1->isVisible());
    QCOMPARE(form->StringGrid5->model()->rowCount(), 3);
    QVERIFY(!form->StringGrid5->cellText(19, 3).isEmpty());
    for (int m = 1; m <= 3; ++m) QCOMPARE(form->computedSeries(m)->count(), 3);
    // Charts without a site keep what they showed.
    QCOMPARE(form->computedSeries(4)->count(), 1);
    QCOMPARE(form->computedSeries(5)->count(), 0);
  }

  void stopsAtAWordInAResistivityCell() {
    ErrorBoxRecorder boxes;
    auto form = openWindow();
    loadExampleMesh(*form);
    QVERIFY(typeIntoCell(form->StringGrid3, 5, 9, QStringLiteral("abc")));
    form->Button1->click();
    QCOMPARE(boxes.texts(),
             QStringList{boxText("\"abc\" is an invalid float (resistivity, row 9, column 5).")});
    QCOMPARE(form->StringGrid5->cellText(1, 1), QString());
    QVERIFY(!form->ProgressBar1->isVisible());
  }

  void refusesASiteWithoutResults_data() {
    QTest::addColumn<QString>("position");
    QTest::newRow("node 1, the left edge") << QStringLiteral("1");
    QTest::newRow("node 21, the right edge") << QStringLiteral("21");
  }
  void refusesASiteWithoutResults() {
    QFETCH(QString, position);
    ErrorBoxRecorder boxes;
    auto form = openWindow();
    loadExampleMesh(*form);
    QVERIFY(typeIntoCell(form->StringGrid6, 1, 2, position));
    int barChanges = 0;
    connect(form->ProgressBar1, &QProgressBar::valueChanged, [&barChanges] { ++barChanges; });
    form->Button1->click();
    QCOMPARE(boxes.texts().size(), 1);
    const QString& text = boxes.texts().front();
    QVERIFY2(text.contains("row 2") && text.contains("node " + position), qPrintable(text));
    QCOMPARE(barChanges, 0);
    QCOMPARE(form->StringGrid5->cellText(1, 1), QString());
  }

  // Resistivities of 1e-300 and 1e300 ohm-m in alternate rows make the sparse solver hand
  // every period to the band solver: the status line says so after Calculate, and the next
  // calculation, which needs no notes, clears it.
  void showsTheNotesOfAPeriodInTheStatusLine() {
    ErrorBoxRecorder boxes;
    auto form = openWindow();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("contrasts.msh"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray text = "3 12 10 3\n0.01 1 100\n";
    text += QByteArray("100 ").repeated(12) + "\n" + QByteArray("100 ").repeated(10) + "\n";
    for (int r = 4; r <= 12; ++r) {
      const QByteArray value = r <= 5 ? "100 " : (r % 2 == 0 ? "1e-300 " : "1e300 ");
      text += value.repeated(11) + "\n";
    }
    text += "0\n0\n";
    file.write(text);
    file.close();
    form->FileNameEdit3->acceptFile(path);
    form->Button1->click();
    QCOMPARE(boxes.texts(), QStringList());
    const QString note = form->statusBar()->currentMessage();
    QVERIFY2(note.startsWith(QStringLiteral("Period 3 (TE): The sparse solver")) &&
                 note.endsWith(QStringLiteral("the band solver solved the system instead.")),
             qPrintable(note));

    loadExampleMesh(*form);
    keepThreePeriods(*form);
    form->Button1->click();
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(form->statusBar()->currentMessage(), QString());
  }

  void stopsAtAnEmptyCellAfterMoreRows() {
    ErrorBoxRecorder boxes;
    auto form = openWindow();
    loadExampleMesh(*form);
    form->Button5->click();
    form->Edit2->setText(QStringLiteral("21"));
    form->Button6->click();
    form->Button1->click();
    QCOMPARE(boxes.texts(),
             QStringList{boxText("\"\" is an invalid float (row thickness, row 21).")});
  }
};

QUARVEL_WINDOW_TEST_MAIN(TestCalculate)
#include "test_calculate.moc"
