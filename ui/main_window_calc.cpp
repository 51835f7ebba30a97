// Calculate and the result tables Rho TE and Phase TE.

#include <QCoreApplication>
#include <QLineSeries>
#include <QPointF>
#include <QProgressBar>
#include <QStatusBar>
#include <QVBoxLayout>
#include <cmath>
#include <string>
#include <vector>

#include "model/calc_input.h"
#include "model/machine.h"
#include "model/response_tables.h"
#include "numerics/pipeline.h"
#include "ui/main_window.h"
#include "ui/string_grid.h"
#include "ui/window_building.h"

namespace quarvel {

namespace {

// Position of the progress bar after period k of nfreq: k / nfreq * 100, rounded to the
// nearest integer, halves to the even neighbour (the default rounding mode).
int progressPercent(int k, int nfreq) {
  return static_cast<int>(std::lrint(static_cast<long double>(k) / nfreq * 100.0L));
}

// Hides the progress bar when Calculate ends, also when an error ends it.
class ProgressShown {
 public:
  explicit ProgressShown(QProgressBar* bar) : bar_(bar) {
    bar_->setValue(0);
    bar_->show();
  }
  ~ProgressShown() { bar_->hide(); }
  ProgressShown(const ProgressShown&) = delete;
  ProgressShown& operator=(const ProgressShown&) = delete;

 private:
  QProgressBar* bar_;
};

}  // namespace

void TForm1::buildResultTabs() {
  auto* rhoLayout = new QVBoxLayout(TabSheet3);
  rhoLayout->setContentsMargins(0, 0, 0, 0);
  QUARVEL_CREATE(StringGrid5, TabSheet3);
  StringGrid5->setGridModel(gridModel(store_.StringGrid5));
  rhoLayout->addWidget(StringGrid5);

  // The phase table fills its tab and is shown, like the apparent resistivities.
  auto* phaseLayout = new QVBoxLayout(TabSheet5);
  phaseLayout->setContentsMargins(0, 0, 0, 0);
  QUARVEL_CREATE(StringGrid10, TabSheet5);
  StringGrid10->setGridModel(gridModel(store_.StringGrid10));
  phaseLayout->addWidget(StringGrid10);
}

void TForm1::Button1Click() {
  if (!store_.MeshLoaded) return;
  // 1. Update shapes and labels the result tables from the counts.
  Button8Click();
  // 2. The model as numbers, and the sites, all refused before any period is computed.
  const MeshModel model = meshModelFromStore(store_);
  checkSitePositions(model);
  const int nfreq = model.nfreq;

  // 3. Every period: progress, one row of each table, and the period's notes (a solve
  //    handed to another solver) in the status line, which a new calculation clears.
  statusBar()->clearMessage();
  ComputeOptions options;
  options.threads = processorCores();
  options.memoryBytes = defaultMemoryBudget();
  ResponseSet results;
  {
    ProgressShown progress(ProgressBar1);
    StringGridModel* rhoGrid = StringGrid5->gridModel();
    StringGridModel* phaseGrid = StringGrid10->gridModel();
    results = computeResponseSet(model, options, [&](const PeriodResult& period) {
      const int k = period.k;
      ProgressBar1->setValue(progressPercent(k, nfreq));
      showResultRow(period, store_);
      for (const std::string& note : period.notes)
        statusBar()->showMessage(QString::fromStdString(note));
      rhoGrid->rowTextsChanged(k);
      phaseGrid->rowTextsChanged(k);
      // The window gets no other chance to paint until the calculation ends.
      ProgressBar1->repaint();
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
  }

  // 4. The computed curve of every site: log10 rhoa against log10 period, from the
  //    unrounded values. A value the logarithm cannot take (zero) has no point on the curve.
  for (std::size_t m = 0; m < model.sites.size(); ++m) {
    const int column = model.sites[m].node - 1;
    QList<QPointF> points;
    points.reserve(nfreq);
    for (int k = 1; k <= nfreq; ++k) {
      const long double rhoa = results.value(Mode::TE, Quantity::ApparentResistivity, k, column);
      const long double period = results.periodS(k);
      if (!(rhoa > 0.0L) || !(period > 0.0L)) continue;
      points.append(
          QPointF(static_cast<double>(std::log10(period)), static_cast<double>(std::log10(rhoa))));
    }
    computedSeries(static_cast<int>(m) + 1)->replace(points);
  }
}

}  // namespace quarvel
