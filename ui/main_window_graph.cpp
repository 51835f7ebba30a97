// The Graph tab: bar, model section chart Chart0 with its four series, and the floating
// section settings and site table panel Panel8.

#include <QChart>
#include <QChartView>
#include <QHash>
#include <QLineSeries>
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
#include "model/section_plot.h"
#include "model/store_layout.h"
#include "ui/main_window.h"
#include "ui/point_marks.h"
#include "ui/store_change.h"
#include "ui/string_grid.h"
#include "ui/window_building.h"

namespace quarvel {

namespace {

// Draws the model section with its topography, site names and node numbers, and edits the site
// table behind the names. Plot computes the section from store_, fills the four series and keeps
// the result in lastSection_, whose node positions Preview reuses. Adjust changes the axis ranges
// and the chart size, after which updateSectionTicks fits the tick spacing to the plot area. In
// the settings panel StringGrid6 is the working site table and StringGrid9 the committed one: OK
// copies the first to the second, Cancel copies back and plots again.
QValueAxis* makeSectionAxis(const QString& title, double lower, double upper) {
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  axis->setTitleFont(timesFont(20));
  axis->setLabelsFont(timesFont(17));
  axis->setGridLineVisible(false);
  axis->setMinorTickCount(0);
  axis->setLabelFormat(QStringLiteral("%g"));
  axis->setRange(lower, upper);
  axis->setTickType(QValueAxis::TicksDynamic);
  axis->setTickAnchor(0.0);
  return axis;
}

// Tick spacing of an axis from `lower` to `upper` drawn over `pixels`: the smallest round
// spacing (1, 2 or 5 times a power of ten) at least `minPixels` apart. The next round
// spacing is at most 2.5 times larger, so marks stay within 100 pixels of each other for
// the minimum spacings used here. The spacing never falls below a millionth of the
// range's magnitude or below the whole range over 1000 ticks, so the chart never has to
// step through more marks than it can draw (or through steps too small to advance).
double tickSpacing(double lower, double upper, double pixels, double minPixels) {
  const double range = upper - lower;
  const double magnitudeFloor = 1e-6 * std::max(std::abs(lower), std::abs(upper));
  // The 1e-300 keeps the floor above zero when both bounds are 0, so log10 below gets a positive
  // argument.
  const double floor = std::max({range / 1000.0, magnitudeFloor, 1e-300});
  // A plot area without width or height, as before the first layout, gets the whole range as its
  // spacing instead of a division by zero.
  double smallest = pixels > 0.0 ? minPixels * range / pixels : range;
  if (!std::isfinite(smallest) || smallest < floor) smallest = floor;
  // The search starts at the power of ten at or below smallest and moves up. For -5..3 over 250
  // pixels with 25 at least, smallest is 25 * 8 / 250 = 0.8 and magnitude 0.1; 0.1, 0.2 and 0.5
  // are too small, then magnitude 1 gives spacing 1, or 31.25 pixels.
  double magnitude = std::pow(10.0, std::floor(std::log10(smallest)));
  for (;;) {
    for (const double step : {1.0, 2.0, 5.0})
      if (step * magnitude >= smallest) return step * magnitude;
    magnitude *= 10.0;
  }
}

// Minimum distance between the tick marks of each axis, pixels: room for a label of the
// 17-pixel font across, and for its height upwards.
constexpr double BottomTickPixels = 40.0;
constexpr double LeftTickPixels = 25.0;

// Needs a chart whose axes have been added; otherwise the result is null, and the callers use it
// unchecked.
QValueAxis* sectionAxis(QChartView* view, Qt::Orientation orientation) {
  return qobject_cast<QValueAxis*>(view->chart()->axes(orientation).value(0));
}

// A number of the Graph tab's bar.
long double barNumber(const QLineEdit* box, const char* what) {
  // Unlike the bounds of the sounding charts, the value is not tested for being finite here. Plot
  // tests its own bounds, and Adjust passes them to sectionChartSize.
  return textToFloat(box->text().toStdString(), what);
}

}  // namespace

// Creates the bar, the chart and the text marks, then connects the signals. updateSectionTicks
// looks the axes up through Chart0, so plotAreaChanged is connected after the chart has its axes
// and sits in the view.
void TForm1::buildGraphTab() {
  auto* layout = new QVBoxLayout(TabSheet2);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  QUARVEL_CREATE(Panel4, TabSheet2);
  Panel4->setFixedHeight(40);
  fillPanel(Panel4, SkyBlue);
  layout->addWidget(Panel4);

  QUARVEL_CREATE(Button4, Panel4);
  placeButton(Button4, 8, 6, 75, 25, QStringLiteral("Plot"));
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

  QUARVEL_CREATE(ScrollBox1, TabSheet2);
  layout->addWidget(ScrollBox1, 1);
  auto* area = new QWidget;
  area->setObjectName(QStringLiteral("ScrollBox1Area"));
  ScrollBox1->setWidget(area);

  QUARVEL_CREATE(Chart0, area);
  Chart0->setGeometry(4, 4, 596, 322);
  // The scrolled area leaves 4 pixels on every side of the chart, at first 604 by 330;
  // Button2Click repeats this sum after a resize.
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
  // Size zero leaves the points themselves undrawn; they serve as positions for the text marks.
  // The num series does the same.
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

  // Starting ranges, in force until Adjust replaces them; Plot leaves the axis ranges alone.
  QValueAxis* bottom = makeSectionAxis(QStringLiteral("Distance, km"), 0.0, 1.0);
  QValueAxis* left = makeSectionAxis(QStringLiteral("Elevation, km"), -5.0, 3.0);
  chart->addAxis(bottom, Qt::AlignBottom);
  chart->addAxis(left, Qt::AlignLeft);
  for (QAbstractSeries* series :
       {static_cast<QAbstractSeries*>(MTsites), static_cast<QAbstractSeries*>(linemod),
        static_cast<QAbstractSeries*>(topo), static_cast<QAbstractSeries*>(num)}) {
    // Each series joins the chart first, because attachAxis works only between a series and an
    // axis of the same chart.
    series->setName(series->objectName());
    chart->addSeries(series);
    series->attachAxis(bottom);
    series->attachAxis(left);
  }
  Chart0->setChart(chart);

  // The site names and node numbers are text marks over their series.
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
  numMarks = new PointMarks(chart, num, nodeStyle, this);
  numMarks->setObjectName(QStringLiteral("numMarks"));

  // Tick spacing depends on pixels, so a change of the plot area calls for new intervals even when
  // the ranges stay the same.
  connect(chart, &QChart::plotAreaChanged, this, [this] { updateSectionTicks(); });
  connectClick(Button4, this, &TForm1::Button4Click);
  connectClick(Button2, this, &TForm1::Button2Click);
  connectClick(Button12, this, &TForm1::Button12Click);
}

// Derives both tick intervals from the current ranges and the plot area's size in pixels. Call it
// after a range change too, since that need not alter the plot area and so may not raise the
// signal.
void TForm1::updateSectionTicks() {
  const QRectF area = Chart0->chart()->plotArea();
  QValueAxis* bottom = sectionAxis(Chart0, Qt::Horizontal);
  QValueAxis* left = sectionAxis(Chart0, Qt::Vertical);
  bottom->setTickInterval(
      tickSpacing(bottom->min(), bottom->max(), area.width(), BottomTickPixels));
  left->setTickInterval(tickSpacing(left->min(), left->max(), area.height(), LeftTickPixels));
}

// The panel is a child of the window, not of a tab, so it stays usable while Button12Click has the
// pages disabled. StringGrid9 holds the committed site table and is kept hidden.
void TForm1::buildSectionPanel() {
  QUARVEL_CREATE(Panel8, this);
  Panel8->setGeometry(32, 232, 256, 368);
  fillPanel(Panel8, SkyBlue);
  Panel8->hide();

  QUARVEL_CREATE(Label11, Panel8);
  placeLabel(Label11, 16, 9, QStringLiteral("Rho min (ohm.m)"));
  QUARVEL_CREATE(Edit19, Panel8);
  Edit19->setGeometry(160, 9, 80, 28);
  QUARVEL_CREATE(Label12, Panel8);
  placeLabel(Label12, 16, 40, QStringLiteral("Rho max (ohm.m)"));
  QUARVEL_CREATE(Edit20, Panel8);
  Edit20->setGeometry(160, 40, 80, 28);
  QUARVEL_CREATE(Label10, Panel8);
  placeLabel(Label10, 16, 72, QStringLiteral("Elevation  (km) :"));
  QUARVEL_CREATE(Edit18, Panel8);
  Edit18->setGeometry(160, 72, 80, 28);
  QUARVEL_CREATE(Label8, Panel8);
  placeLabel(Label8, 16, 104, QStringLiteral("Number of MT sites :"));
  QUARVEL_CREATE(Edit16, Panel8);
  Edit16->setGeometry(160, 104, 80, 28);

  QUARVEL_CREATE(StringGrid6, Panel8);
  StringGrid6->setGridModel(gridModel(store_.StringGrid6));
  StringGrid6->setGeometry(16, 136, 224, 192);
  QUARVEL_CREATE(Button13, Panel8);
  placeButton(Button13, 16, 336, 75, 25, QStringLiteral("OK"));
  QUARVEL_CREATE(Button14, Panel8);
  placeButton(Button14, 94, 336, 75, 25, QStringLiteral("Preview"));
  QUARVEL_CREATE(Button15, Panel8);
  placeButton(Button15, 171, 336, 75, 25, QStringLiteral("Cancel"));
  QUARVEL_CREATE(StringGrid9, Panel8);
  StringGrid9->setGridModel(gridModel(store_.StringGrid9));
  StringGrid9->setGeometry(256, 136, 200, 100);
  StringGrid9->hide();

  // The site count and the elevation are tied to store_ fields, which Button13Click and
  // Button15Click rely on for the count. The two resistivity limits have no such binding here:
  // Plot reads their boxes directly.
  bindEdit(Edit16, &ModelStore::Edit16);
  bindEdit(Edit18, &ModelStore::Edit18);

  // editingFinished comes with Return or loss of focus, so a half-typed count does not resize the
  // table.
  connect(Edit16, &QLineEdit::editingFinished, this,
          [this] { runGuarded([this] { Edit16EditingDone(); }); });
  connectClick(Button13, this, &TForm1::Button13Click);
  connectClick(Button14, this, &TForm1::Button14Click);
  connectClick(Button15, this, &TForm1::Button15Click);
}

void TForm1::Button4Click() {
  if (!store_.MeshLoaded) return;
  // Everything is read and checked before the chart changes, so a refused Plot leaves the
  // last plot in place.
  const ColourRange range =
      readColourRange(Edit19->text().toStdString(), Edit20->text().toStdString());
  SectionPlot plot = computeSectionPlot(store_, range);
  const long double xLower = barNumber(Edit5, "lower bound of the X axis");
  const long double xUpper = barNumber(Edit7, "upper bound of the X axis");
  // Tested after conversion to double, the type QPointF holds: a bound that is finite as long
  // double can turn into infinity there.
  for (const long double bound : {xLower, xUpper})
    if (!std::isfinite(static_cast<double>(bound)))
      throw ModelError("The X axis bound " + formatGeneral(bound) +
                       " is too large for the topography line");

  // Section: one dot per drawn cell, in the colour of its level.
  QList<QPointF> cells;
  cells.reserve(static_cast<qsizetype>(plot.cells.size()));
  QHash<int, QHash<QXYSeries::PointConfiguration, QVariant>> colours;
  colours.reserve(static_cast<qsizetype>(plot.cells.size()));
  for (const SectionCell& cell : plot.cells) {
    const Rgb rgb = levelColour(cell.level);
    // The key is the index the next point will get, so the colour has to be inserted before the
    // point is appended. The first cell has key 0.
    colours.insert(static_cast<int>(cells.size()),
                   {{QXYSeries::PointConfiguration::Color, QColor(rgb.red, rgb.green, rgb.blue)}});
    cells.append(QPointF(static_cast<double>(cell.xKm), static_cast<double>(cell.zKm)));
  }
  // Colours are keyed by point index. The old ones go before the points are replaced, or they
  // would apply to new cells with the same index; the new ones follow once their points exist.
  linemod->clearPointsConfiguration();
  linemod->replace(cells);
  linemod->setPointsConfiguration(colours);

  // Topography: a flat line at the ground elevation across the bar's distance range.
  const double ground = static_cast<double>(plot.groundKm);
  topo->replace(
      {QPointF(static_cast<double>(xLower), ground), QPointF(static_cast<double>(xUpper), ground)});

  drawSiteMarks({plot.groundKm, plot.sites});
  numMarks->clear();
  // ndy cells have ndy + 1 bounding nodes: with ndy = 3 the marks read 1 to 4. Entry 0 of nodeKm
  // is not used here, so the vector needs at least ndy + 2 entries.
  for (int c = 1; c <= plot.ndy + 1; ++c)
    numMarks->append(QPointF(static_cast<double>(plot.nodeKm[static_cast<std::size_t>(c)]), ground),
                     QString::number(c));
  // The move comes last because it empties plot, which the steps above still read.
  lastSection_ = std::move(plot);
}

// Replaces the marks instead of adding to them, so repeated plots and previews do not pile up
// names. The sites all sit at the one ground elevation.
void TForm1::drawSiteMarks(const SiteMarks& marks) {
  MTsitesMarks->clear();
  for (const SectionSite& site : marks.sites)
    MTsitesMarks->append(
        QPointF(static_cast<double>(site.xKm), static_cast<double>(marks.groundKm)),
        QString::fromStdString(site.name));
}

// Reads the five boxes and computes the new size before touching the chart, so an exception on the
// way leaves the ranges and the size as they were.
void TForm1::Button2Click() {
  const long double scale = barNumber(Edit11, "scale");
  const long double xLower = barNumber(Edit5, "lower bound of the X axis");
  const long double xUpper = barNumber(Edit7, "upper bound of the X axis");
  const long double zLower = barNumber(Edit8, "lower bound of the Y axis");
  const long double zUpper = barNumber(Edit10, "upper bound of the Y axis");
  const SectionChartSize size = sectionChartSize(scale, xLower, xUpper, zLower, zUpper);
  sectionAxis(Chart0, Qt::Horizontal)
      ->setRange(static_cast<double>(xLower), static_cast<double>(xUpper));
  sectionAxis(Chart0, Qt::Vertical)
      ->setRange(static_cast<double>(zLower), static_cast<double>(zUpper));
  // The chart keeps its top-left corner; the scroll box's area follows its size.
  Chart0->resize(size.width, size.height);
  ScrollBox1->widget()->resize(Chart0->x() + size.width + 4, Chart0->y() + size.height + 4);
  // Called directly because new ranges at an unchanged chart size may leave the plot area as it
  // was, with no signal to update the ticks.
  updateSectionTicks();
}

// Opens the settings over the pages and disables them, so Plot and Adjust cannot be clicked
// meanwhile. Button13Click undoes both steps.
void TForm1::Button12Click() {
  if (!store_.MeshLoaded) return;
  Panel8->show();
  Panel8->raise();
  PageControl1->setEnabled(false);
}

// Forces the count into 5..MaxSites, writes a corrected value back to the box and sizes the
// working table to match. An entry of 3 becomes 5 and gives 6 rows, row 0 being the header.
// setText does not emit editingFinished, so the correction does not call this handler again.
void TForm1::Edit16EditingDone() {
  int n = textToInt(Edit16->text().toStdString(), "number of MT sites");
  if (n < 5) {
    Edit16->setText(QStringLiteral("5"));
    n = 5;
  }
  if (n > MaxSites) {
    Edit16->setText(QString::number(MaxSites));
    n = MaxSites;
  }
  StoreChange change(*this);
  store_.StringGrid6.setRowCount(n + 1);
  // Cells are addressed column first, then row: this numbers the sites down column 0.
  for (int k = 1; k <= n; ++k) store_.StringGrid6.setCell(0, k, intText(k));
}

// Commits the working table. The count and the table's shape are checked before anything is
// written, so a refusal leaves the committed copy untouched and the panel open.
void TForm1::Button13Click() {
  const int n = readCount(store_.Edit16, "number of MT sites", "nsite");
  const TextTable& working = store_.StringGrid6;
  if (working.rowCount() < n + 1 || working.columnCount() < 3)
    throw ModelError("The site table has " + std::to_string(working.rowCount() - 1) +
                     " rows, fewer than the " + std::to_string(n) + " sites in Number of MT sites");
  {
    // The block ends the store change before the panel closes and the pages come back.
    StoreChange change(*this);
    TextTable& committed = store_.StringGrid9;
    // Takes all rows of the working table, which may be more than n + 1, and widens to three
    // columns without dropping extra ones.
    committed.resize(std::max(committed.columnCount(), 3), working.rowCount());
    // The corner cell keeps the count along with the rows; Button15Click reads it from there.
    committed.setCell(0, 0, store_.Edit16);
    for (int k = 1; k <= n; ++k) {
      committed.setCell(1, k, working.cell(1, k));
      committed.setCell(2, k, working.cell(2, k));
    }
  }
  Panel8->hide();
  PageControl1->setEnabled(true);
}

// Places the sites on the node positions of the last plot without computing the section again, so
// mesh changes since then do not show. The marks are cleared first, so if placeSites throws, no
// old names remain.
void TForm1::Button14Click() {
  MTsitesMarks->clear();
  drawSiteMarks(placeSites(store_, lastSection_.nodeKm));
}

// Brings the working table and the count back from the committed copy, then plots again so the
// marks match. The committed table is checked before store_ changes; the marks are already cleared
// by then, so a refusal leaves the chart without names.
void TForm1::Button15Click() {
  MTsitesMarks->clear();
  const TextTable& committed = store_.StringGrid9;
  // Guards against reading the corner of a table that has no cells.
  const std::string countText = committed.rowCount() > 0 && committed.columnCount() > 0
                                    ? committed.cell(0, 0)
                                    : std::string();
  const int n = readCount(countText, "committed number of MT sites", "nsite");
  // Row 0 is the header, so 5 sites need 6 rows, and the copied columns 1 and 2 need a width of 3.
  if (committed.rowCount() < n + 1 || committed.columnCount() < 3)
    throw ModelError("The committed site table has " + std::to_string(committed.rowCount() - 1) +
                     " rows, fewer than its " + std::to_string(n) + " sites");
  {
    // This scope must close before Button4Click, so that the plot starts after the store change
    // has ended.
    StoreChange change(*this);
    store_.Edit16 = countText;
    TextTable& working = store_.StringGrid6;
    // Cut to exactly n + 1 rows, so rows beyond the restored count do not linger.
    working.resize(std::max(working.columnCount(), 3), n + 1);
    for (int k = 1; k <= n; ++k) {
      working.setCell(0, k, intText(k));
      working.setCell(1, k, committed.cell(1, k));
      working.setCell(2, k, committed.cell(2, k));
    }
  }
  // Without a loaded mesh this returns at once and the marks stay cleared.
  Button4Click();
}

}  // namespace quarvel
