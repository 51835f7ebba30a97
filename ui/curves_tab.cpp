#include "ui/curves_tab.h"

#include <QChartView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QScrollArea>
#include <QStatusBar>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>
#include <string>

#include "model/number_text.h"
#include "model/section_plot.h"
#include "ui/file_name_edit.h"
#include "ui/sounding_chart.h"
#include "ui/window_building.h"

namespace quarvel {

namespace {

constexpr int ChartWidth = 300;
constexpr int ChartHeight = 216;
constexpr std::array<int, 4> ChartLeft = {2, 306, 610, 914};
constexpr std::array<int, 3> ChartTop = {2, 222, 442};

// One bound of the charts' ranges, converted from its range box.
long double rangeBound(const QLineEdit* box, const char* where) {
  const long double value = textToFloat(box->text().toStdString(), where);
  if (!std::isfinite(value))
    throw std::runtime_error(std::string("The ") + where + " is not a finite number");
  return value;
}

}  // namespace

CurvesTab::CurvesTab(QWidget* sheet, QStatusBar* status, QObject* parent)
    : QObject(parent), status_(status) {
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  QUARVEL_CREATE(Panel5, sheet);
  Panel5->setFixedHeight(40);
  fillPanel(Panel5, SkyBlue);
  layout->addWidget(Panel5);

  QUARVEL_CREATE(FileNameEdit2, Panel5, QStringLiteral("*.crv"));
  FileNameEdit2->setGeometry(8, 6, 424, 28);
  QUARVEL_CREATE(Button3, Panel5);
  placeButton(Button3, 466, 6, 75, 25, QStringLiteral("Adjust"));
  QUARVEL_CREATE(Label9, Panel5);
  placeLabel(Label9, 554, 9, QStringLiteral("log(x axis)"));
  QUARVEL_CREATE(Edit12, Panel5);
  Edit12->setGeometry(627, 6, 80, 28);
  QUARVEL_CREATE(Edit13, Panel5);
  Edit13->setGeometry(713, 6, 80, 28);
  QUARVEL_CREATE(Label13, Panel5);
  placeLabel(Label13, 848, 8, QStringLiteral("log(y axis)"));
  QUARVEL_CREATE(Edit14, Panel5);
  Edit14->setGeometry(923, 6, 80, 28);
  QUARVEL_CREATE(Edit15, Panel5);
  Edit15->setGeometry(1011, 6, 80, 28);

  QUARVEL_CREATE(ScrollBox2, sheet);
  layout->addWidget(ScrollBox2, 1);
  auto* area = new QWidget;
  area->setObjectName(QStringLiteral("ScrollBox2Area"));
  area->resize(ChartLeft.back() + ChartWidth + 2, ChartTop.back() + ChartHeight + 2);
  ScrollBox2->setWidget(area);

  for (int k = 1; k <= SoundingChartCount; ++k) {
    const auto i = static_cast<std::size_t>(k - 1);
    charts_[i] = std::make_unique<SoundingChart>(k, area);
    charts_[i]->view()->setGeometry(ChartLeft[i % 4], ChartTop[i / 4], ChartWidth, ChartHeight);
  }
}

CurvesTab::~CurvesTab() = default;

SoundingChart& CurvesTab::chart(int k) const {
  return *charts_.at(static_cast<std::size_t>(k - 1));
}

void CurvesTab::loadCurveFile(const QString& path) {
  // A file that cannot be opened, or whose first token is no count, changes no chart.
  const CurveFileData curves = readCurveFile(QFile::encodeName(path).toStdString());
  declaredSites_ = curves.declaredSites;
  for (int k = 1; k <= SoundingChartCount; ++k) {
    const auto i = static_cast<std::size_t>(k - 1);
    const CurveBlock& block = curves.blocks[i];
    const Sounding& sounding = block.sounding;
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(sounding.periodS.size()));
    for (std::size_t p = 0; p < sounding.periodS.size(); ++p)
      points.append(QPointF(std::log10(sounding.periodS[p]), std::log10(sounding.te.rhoaOhmM[p])));
    // The points and names of an earlier file go first.
    chart(k).observed()->replace(points);
    observedNames_[i] = block.titleSet ? QString::fromStdString(sounding.site) : QString();
  }
  refreshCharts();
  // A block that stopped the reading keeps its points; the status line says where.
  if (!curves.warnings.empty()) {
    status_->showMessage(QString::fromStdString(curves.warnings.front().message));
  } else {
    status_->showMessage(QStringLiteral("Read the curve file %1")
                             .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
  }
  adjust();
}

void CurvesTab::adjust() {
  // Each bound is converted when it is used, so a bad box stops Adjust at that point.
  for (int k = 1; k <= SoundingChartCount; ++k) {
    const long double xLower = rangeBound(Edit12, "lower bound of log(x axis)");
    const long double xUpper = rangeBound(Edit13, "upper bound of log(x axis)");
    requireDrawableRange(xLower, xUpper, "log(x axis)");
    chart(k).setXRange(static_cast<double>(xLower), static_cast<double>(xUpper));
    const long double yLower = rangeBound(Edit14, "lower bound of log(y axis)");
    const long double yUpper = rangeBound(Edit15, "upper bound of log(y axis)");
    requireDrawableRange(yLower, yUpper, "log(y axis)");
    chart(k).setYRange(static_cast<double>(yLower), static_cast<double>(yUpper));
  }
}

void CurvesTab::beginCalculation(const std::vector<Site>& sites) {
  sites_ = sites;
  if (sites_.size() > charts_.size()) sites_.resize(charts_.size());
  for (const auto& c : charts_) c->computed()->clear();
  refreshCharts();
}

void CurvesTab::showPeriod(const PeriodResult& period) {
  // log10 rhoa against log10 period from the unrounded values; a value the logarithm cannot
  // take (zero) has no point on the curve.
  if (!(period.periodS > 0.0L)) return;
  const double x = static_cast<double>(std::log10(period.periodS));
  for (std::size_t m = 0; m < sites_.size(); ++m) {
    const auto column = static_cast<std::size_t>(sites_[m].node - 1);
    if (column >= period.te.rhoa.length()) continue;
    const long double rhoa = period.te.rhoa[column];
    if (!(rhoa > 0.0L)) continue;
    charts_[m]->computed()->append(x, static_cast<double>(std::log10(rhoa)));
  }
}

void CurvesTab::forgetModel() {
  sites_.clear();
  for (const auto& c : charts_) c->computed()->clear();
  refreshCharts();
}

void CurvesTab::refreshCharts() {
  for (int k = 1; k <= SoundingChartCount; ++k) {
    const auto i = static_cast<std::size_t>(k - 1);
    const bool hasSite = i < sites_.size();
    chart(k).view()->setVisible(hasSite || k <= declaredSites_);
    chart(k).setTitle(hasSite ? QString::fromStdString(sites_[i].name) : observedNames_[i]);
  }
}

}  // namespace quarvel
