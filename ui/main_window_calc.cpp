// Calculate and the result tables Rho TE and Phase TE.

#include <QCoreApplication>
#include <QLineSeries>
#include <QPointF>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/calc_input.h"
#include "model/number_text.h"
#include "numerics/forward.h"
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

// A result the tables cannot show is an error, never a "nan" in a cell.
void checkFinite(long double value, const char* quantity, int node, int period) {
  if (!std::isfinite(value))
    throw std::runtime_error(std::string("Calculate: the ") + quantity + " of node " +
                             std::to_string(node) + " for period " + std::to_string(period) +
                             " is not a finite number");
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
  const CalcModel model = readCalcModel(store_);
  const std::vector<int> siteNodes = readSiteNodes(store_, model.mesh.ndy);
  const int nfreq = model.nfreq;
  const int ndy = model.mesh.ndy;

  // 3. Every period: progress, one row of each table, and the unrounded apparent
  //    resistivities for the computed curves.
  std::vector<std::vector<long double>> rhoaByPeriod(
      static_cast<std::size_t>(std::max(nfreq, 0) + 1));
  {
    ProgressShown progress(ProgressBar1);
    StringGridModel* rhoGrid = StringGrid5->gridModel();
    StringGridModel* phaseGrid = StringGrid10->gridModel();
    computeResponses(model.mesh, model.periodS, nfreq, SolverKind::Banded,
                     [&](int k, const DArray& rhoa, const DArray& phase) {
                       ProgressBar1->setValue(progressPercent(k, nfreq));
                       auto& kept = rhoaByPeriod.at(static_cast<std::size_t>(k));
                       kept.assign(static_cast<std::size_t>(std::max(ndy, 1)), 0.0L);
                       for (int c = 1; c <= ndy - 1; ++c) {
                         const auto i = static_cast<std::size_t>(c);
                         checkFinite(rhoa[i], "apparent resistivity", c + 1, k);
                         checkFinite(phase[i], "phase", c + 1, k);
                         store_.StringGrid5.setCell(c, k, formatFixed(rhoa[i], 6, 1));
                         store_.StringGrid10.setCell(c, k, formatFixed(phase[i], 6, 1));
                         kept[i] = rhoa[i];
                       }
                       rhoGrid->rowTextsChanged(k);
                       phaseGrid->rowTextsChanged(k);
                       // The window gets no other chance to paint until the calculation ends.
                       ProgressBar1->repaint();
                       QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                     });
  }

  // 4. The computed curve of every site: log10 rhoa against log10 period. A value the
  //    logarithm cannot take (zero) has no point on the curve.
  for (std::size_t m = 0; m < siteNodes.size(); ++m) {
    const auto column = static_cast<std::size_t>(siteNodes[m] - 1);
    QList<QPointF> points;
    points.reserve(nfreq);
    for (int k = 1; k <= nfreq; ++k) {
      const long double rhoa = rhoaByPeriod[static_cast<std::size_t>(k)][column];
      const long double period = model.periodS[static_cast<std::size_t>(k)];
      if (!(rhoa > 0.0L) || !(period > 0.0L)) continue;
      points.append(
          QPointF(static_cast<double>(std::log10(period)), static_cast<double>(std::log10(rhoa))));
    }
    computedSeries(static_cast<int>(m) + 1)->replace(points);
  }
}

}  // namespace quarvel
