#include "ui/graph_tab.h"

#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <string>

#include "model/errors.h"
#include "model/number_text.h"
#include "ui/chart_axes.h"
#include "ui/colour_bar.h"
#include "ui/point_marks.h"
#include "ui/section_panel.h"
#include "ui/store_binding.h"
#include "ui/window_building.h"

namespace quarvel {

namespace {

// Minimum distance between the tick marks of each axis, pixels: room for a label of the
// 17-pixel font across, and for its height upwards.
constexpr double BottomTickPixels = 40.0;
constexpr double LeftTickPixels = 25.0;

// The fitted view: room beside the model, and above the ground for the site names and
// node numbers, as shares of the model's width and height.
constexpr double SideRoom = 0.03;
constexpr double BelowRoom = 0.03;
constexpr double AboveRoom = 0.30;
// Number of tick intervals the fitted ranges are rounded to.
constexpr int FittedTicks = 10;
// Smallest chart a fitted view gets, pixels.
constexpr int MinFittedWidth = 320;
constexpr int MinFittedHeight = 200;

// A number of the Graph tab's bar.
long double barNumber(const QLineEdit* box, const char* what) {
  return textToFloat(box->text().toStdString(), what);
}

}  // namespace

GraphTab::GraphTab(QWidget* sheet, QWidget* window, QTabWidget* pages, StoreBinding& binding,
                   QObject* parent)
    : QObject(parent), binding_(binding) {
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  buildBar(sheet);
  layout->addWidget(Panel4);
  auto* below = new QHBoxLayout;
  below->setContentsMargins(0, 0, 0, 0);
  below->setSpacing(0);
  layout->addLayout(below, 1);
  buildChart(sheet);
  below->addWidget(ScrollBox1, 1);
  below->addWidget(colourBar);
  panel_ = std::make_unique<SectionPanel>(window, pages, binding, *this);
}

GraphTab::~GraphTab() = default;

void GraphTab::buildBar(QWidget* sheet) {
  QUARVEL_CREATE(Panel4, sheet);
  Panel4->setFixedHeight(40);
  fillPanel(Panel4, SkyBlue);

  QUARVEL_CREATE(Button4, Panel4);
  placeButton(Button4, 8, 6, 75, 25, QStringLiteral("Plot"));
  Button4->setToolTip(QStringLiteral("Draw the whole model section"));
  QUARVEL_CREATE(Button12, Panel4);
  placeButton(Button12, 88, 8, 75, 25, QStringLiteral("Config."));
  QUARVEL_CREATE(Label5, Panel4);
  placeLabel(Label5, 184, 10, QStringLiteral("X axis"));
  QUARVEL_CREATE(Edit5, Panel4);
  Edit5->setGeometry(232, 8, 80, 28);
  QUARVEL_CREATE(Edit6, Panel4);
  Edit6->setGeometry(320, 8, 80, 28);
  QUARVEL_CREATE(Edit7, Panel4);
  Edit7->setGeometry(408, 8, 80, 28);
  QUARVEL_CREATE(Label6, Panel4);
  placeLabel(Label6, 496, 10, QStringLiteral("Y axis"));
  QUARVEL_CREATE(Edit8, Panel4);
  Edit8->setGeometry(536, 8, 80, 28);
  QUARVEL_CREATE(Edit9, Panel4);
  Edit9->setGeometry(624, 8, 80, 28);
  QUARVEL_CREATE(Edit10, Panel4);
  Edit10->setGeometry(712, 8, 80, 28);
  QUARVEL_CREATE(Label7, Panel4);
  placeLabel(Label7, 808, 10, QStringLiteral("Scale"));
  QUARVEL_CREATE(Edit11, Panel4);
  Edit11->setGeometry(856, 8, 80, 28);
  QUARVEL_CREATE(Button2, Panel4);
  placeButton(Button2, 960, 8, 75, 25, QStringLiteral("Adjust"));
  Button2->setToolTip(
      QStringLiteral("Set the axes to the X and Y ranges and the chart to the scale"));
}

void GraphTab::buildChart(QWidget* sheet) {
  QUARVEL_CREATE(ScrollBox1, sheet);
  auto* area = new QWidget;
  area->setObjectName(QStringLiteral("ScrollBox1Area"));
  ScrollBox1->setWidget(area);

  QUARVEL_CREATE(Chart0, area);
  Chart0->setGeometry(4, 4, 596, 322);
  area->resize(Chart0->x() + Chart0->width() + 4, Chart0->y() + Chart0->height() + 4);
  Chart0->setRenderHint(QPainter::Antialiasing);
  Chart0->setRubberBand(QChartView::NoRubberBand);

  auto* chart = new QChart;
  chart->setObjectName(QStringLiteral("Chart0Chart"));
  chart->legend()->hide();
  chart->setBackgroundRoundness(0);
  chart->setBackgroundBrush(Qt::white);
  chart->setMargins(QMargins(2, 2, 2, 2));

  MTsites = new QScatterSeries;
  MTsites->setObjectName(QStringLiteral("MTsites"));
  MTsites->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
  MTsites->setMarkerSize(0.0);
  MTsites->setColor(Qt::black);
  MTsites->setPen(Qt::NoPen);

  // Each point of linemod gets its own colour through the series' point configuration.
  linemod = new QScatterSeries;
  linemod->setObjectName(QStringLiteral("linemod"));
  linemod->setMarkerShape(QScatterSeries::MarkerShapeCircle);
  linemod->setMarkerSize(7.0);
  linemod->setPen(Qt::NoPen);

  topo = new QLineSeries;
  topo->setObjectName(QStringLiteral("topo"));

  num = new QScatterSeries;
  num->setObjectName(QStringLiteral("num"));
  num->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
  num->setMarkerSize(0.0);
  num->setColor(Qt::black);
  num->setPen(Qt::NoPen);

  QValueAxis* bottom = makeValueAxis({QStringLiteral("Distance, km"), 20, 17, false});
  QValueAxis* left = makeValueAxis({QStringLiteral("Elevation, km"), 20, 17, false});
  bottom->setRange(0.0, 1.0);
  left->setRange(-5.0, 3.0);
  chart->addAxis(bottom, Qt::AlignBottom);
  chart->addAxis(left, Qt::AlignLeft);
  for (QAbstractSeries* series :
       {static_cast<QAbstractSeries*>(MTsites), static_cast<QAbstractSeries*>(linemod),
        static_cast<QAbstractSeries*>(topo), static_cast<QAbstractSeries*>(num)}) {
    series->setName(series->objectName());
    chart->addSeries(series);
    series->attachAxis(bottom);
    series->attachAxis(left);
  }
  Chart0->setChart(chart);
  // Tick spacings that suit the start size, before the chart is first laid out.
  updateTicks();

  // The site names and node numbers are text marks over their series; node numbers that
  // would run into each other are left out.
  PointMarks::Style siteStyle;
  siteStyle.font = timesFont(17);
  siteStyle.distancePx = 20;
  MTsitesMarks = new PointMarks(chart, MTsites, siteStyle, this);
  MTsitesMarks->setObjectName(QStringLiteral("MTsitesMarks"));
  PointMarks::Style nodeStyle;
  nodeStyle.font = timesFont(13, true);
  nodeStyle.distancePx = 5;
  nodeStyle.linkLine = true;
  nodeStyle.linkColour = Qt::blue;
  nodeStyle.thinOut = true;
  numMarks = new PointMarks(chart, num, nodeStyle, this);
  numMarks->setObjectName(QStringLiteral("numMarks"));
  connect(chart, &QChart::plotAreaChanged, this, &GraphTab::updateTicks);

  colourBar = new ColourBar(sheet);
  colourBar->setObjectName(QStringLiteral("ColourBar"));
  colourBar->hide();
}

void GraphTab::updateTicks() {
  QValueAxis* bottom = valueAxis(Chart0, Qt::Horizontal);
  QValueAxis* left = valueAxis(Chart0, Qt::Vertical);
  QRectF area = Chart0->chart()->plotArea();
  // Before the first layout the plot area is empty: take the chart's own size less the room
  // of the axis titles and labels.
  if (area.width() < 1.0 || area.height() < 1.0)
    area = QRectF(0, 0, std::max(Chart0->width() - 80, 1), std::max(Chart0->height() - 70, 1));
  bottom->setTickInterval(
      tickSpacingForPixels(bottom->min(), bottom->max(), area.width(), BottomTickPixels));
  left->setTickInterval(
      tickSpacingForPixels(left->min(), left->max(), area.height(), LeftTickPixels));
}

void GraphTab::fitView(const SectionPlot& plot) {
  // 1. The model's extent: every node across, the ground down to the lowest drawn row.
  const double xLeft = static_cast<double>(plot.nodeKm[1]);
  const double xRight = static_cast<double>(plot.nodeKm[static_cast<std::size_t>(plot.ndy) + 1]);
  const double ground = static_cast<double>(plot.groundKm);
  double lowest = ground;
  for (const SectionCell& cell : plot.cells)
    lowest = std::min(lowest, static_cast<double>(cell.zKm));
  const double width = std::max(xRight - xLeft, 1e-3);
  const double height = std::max(ground - lowest, 1e-3);

  // 2. Room around it, then round bounds.
  const RoundRange x =
      roundOutward(xLeft - SideRoom * width, xRight + SideRoom * width, FittedTicks);
  const RoundRange z =
      roundOutward(lowest - BelowRoom * height, ground + AboveRoom * height, FittedTicks);
  requireDrawableRange(x.lower, x.upper, "fitted X axis");
  requireDrawableRange(z.lower, z.upper, "fitted Y axis");

  // 3. The bar shows the ranges in view, for Adjust and for the topography line.
  Edit5->setText(QString::fromStdString(formatGeneral(x.lower)));
  Edit7->setText(QString::fromStdString(formatGeneral(x.upper)));
  Edit8->setText(QString::fromStdString(formatGeneral(z.lower)));
  Edit10->setText(QString::fromStdString(formatGeneral(z.upper)));
  valueAxis(Chart0, Qt::Horizontal)->setRange(x.lower, x.upper);
  valueAxis(Chart0, Qt::Vertical)->setRange(z.lower, z.upper);

  // 4. The chart fills the room beside the colour bar.
  QWidget* sheet = ScrollBox1->parentWidget();
  const int frame = 2 * ScrollBox1->frameWidth();
  const int roomWidth = sheet->width() - colourBar->sizeHint().width() - frame - 8;
  const int roomHeight = sheet->height() - Panel4->height() - frame - 8;
  const int chartWidth = std::max(roomWidth, MinFittedWidth);
  const int chartHeight = std::max(roomHeight, MinFittedHeight);
  Chart0->resize(chartWidth, chartHeight);
  ScrollBox1->widget()->resize(Chart0->x() + chartWidth + 4, Chart0->y() + chartHeight + 4);
  updateTicks();
}

void GraphTab::plot() {
  if (!binding_.store().MeshLoaded) return;
  // Everything is read and checked before the chart changes, so a refused Plot leaves the
  // last plot in place.
  const ColourRange range =
      readColourRange(panel_->Edit19->text().toStdString(), panel_->Edit20->text().toStdString());
  SectionPlot plot = computeSectionPlot(binding_.store(), range);
  fitView(plot);
  const long double xLower = barNumber(Edit5, "lower bound of the X axis");
  const long double xUpper = barNumber(Edit7, "upper bound of the X axis");

  // Section: one dot per drawn cell, in the colour of its level.
  QList<QPointF> cells;
  cells.reserve(static_cast<qsizetype>(plot.cells.size()));
  QHash<int, QHash<QXYSeries::PointConfiguration, QVariant>> colours;
  colours.reserve(static_cast<qsizetype>(plot.cells.size()));
  for (const SectionCell& cell : plot.cells) {
    const Rgb rgb = levelColour(cell.level);
    colours.insert(static_cast<int>(cells.size()),
                   {{QXYSeries::PointConfiguration::Color, QColor(rgb.red, rgb.green, rgb.blue)}});
    cells.append(QPointF(static_cast<double>(cell.xKm), static_cast<double>(cell.zKm)));
  }
  linemod->clearPointsConfiguration();
  linemod->replace(cells);
  linemod->setPointsConfiguration(colours);

  // Topography: a flat line at the ground elevation across the distance range in view.
  const double ground = static_cast<double>(plot.groundKm);
  topo->replace(
      {QPointF(static_cast<double>(xLower), ground), QPointF(static_cast<double>(xUpper), ground)});

  drawSiteMarks({plot.groundKm, plot.sites});
  numMarks->clear();
  for (int c = 1; c <= plot.ndy + 1; ++c)
    numMarks->append(QPointF(static_cast<double>(plot.nodeKm[static_cast<std::size_t>(c)]), ground),
                     QString::number(c));
  colourBar->setRange(range);
  colourBar->show();
  lastSection_ = std::move(plot);
}

void GraphTab::drawSiteMarks(const SiteMarks& marks) {
  MTsitesMarks->clear();
  for (const SectionSite& site : marks.sites)
    MTsitesMarks->append(
        QPointF(static_cast<double>(site.xKm), static_cast<double>(marks.groundKm)),
        QString::fromStdString(site.name));
}

void GraphTab::adjust() {
  const long double scale = barNumber(Edit11, "scale");
  const long double xLower = barNumber(Edit5, "lower bound of the X axis");
  const long double xUpper = barNumber(Edit7, "upper bound of the X axis");
  const long double zLower = barNumber(Edit8, "lower bound of the Y axis");
  const long double zUpper = barNumber(Edit10, "upper bound of the Y axis");
  const SectionChartSize size = sectionChartSize(scale, xLower, xUpper, zLower, zUpper);
  valueAxis(Chart0, Qt::Horizontal)
      ->setRange(static_cast<double>(xLower), static_cast<double>(xUpper));
  valueAxis(Chart0, Qt::Vertical)
      ->setRange(static_cast<double>(zLower), static_cast<double>(zUpper));
  // The chart keeps its top-left corner; the scroll box's area follows its size.
  Chart0->resize(size.width, size.height);
  ScrollBox1->widget()->resize(Chart0->x() + size.width + 4, Chart0->y() + size.height + 4);
  updateTicks();
}

void GraphTab::openSettings() {
  if (!binding_.store().MeshLoaded) return;
  panel_->open();
}

void GraphTab::clearPlot() {
  MTsitesMarks->clear();
  linemod->clear();
  topo->clear();
  numMarks->clear();
  colourBar->hide();
  lastSection_ = SectionPlot();
}

}  // namespace quarvel
