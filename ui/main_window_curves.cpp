// The Curves TE tab: twelve sounding charts, the curve-file reader and Adjust.

#include <QChart>
#include <QChartView>
#include <QFile>
#include <QGraphicsLayout>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QScrollArea>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>
#include <stdexcept>
#include <string>

#include "model/curve_file.h"
#include "model/number_text.h"
#include "model/section_plot.h"
#include "ui/file_name_edit.h"
#include "ui/main_window.h"
#include "ui/window_building.h"

namespace quarvel {

namespace {

// Builds twelve sounding charts in a scrolled grid of four columns by three rows, fills them from
// a curve file and gives them common axis ranges. buildCurvesTab creates the widgets and records
// each chart with its two series in soundingCharts_, observedSeries_ and computedSeries_, so it
// has to run before the handlers. Accepting a file adds its points to the observed series and ends
// in Button3Click, which reads the four range boxes and sets both axes of the charts. Calculate
// fills the computed series separately. Chart numbers run from 1, array indices from 0.
constexpr int ChartWidth = 300;
constexpr int ChartHeight = 216;
constexpr std::array<int, 4> ChartLeft = {2, 306, 610, 914};
constexpr std::array<int, 3> ChartTop = {2, 222, 442};

QValueAxis* makeAxis(const QString& title, int titlePixels) {
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  axis->setTitleFont(timesFont(titlePixels));
  axis->setLabelsFont(timesFont(17));
  axis->setGridLinePen(QPen(QColor(192, 192, 192), 1, Qt::SolidLine));
  axis->setMinorTickCount(0);
  axis->setLabelFormat(QStringLiteral("%g"));
  // Dynamic ticks are counted from the anchor at 0, so marks fall on multiples of the interval
  // even when the range starts at an odd value such as -0.3.
  axis->setTickType(QValueAxis::TicksDynamic);
  axis->setTickAnchor(0.0);
  return axis;
}

// A round tick spacing that gives about `ticks` intervals over lower..upper.
double tickInterval(double lower, double upper, int ticks) {
  const double raw = (upper - lower) / ticks;
  // The negated test also catches NaN. An empty or reversed range gets spacing 1, which keeps
  // log10 below from seeing zero or a negative number.
  if (!(raw > 0.0) || !std::isfinite(raw)) return 1.0;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double normal = raw / magnitude;
  // normal lies between 1 and 10 and snaps to 1, 2, 5 or 10. For 0..4 with 6 ticks, raw is 0.667,
  // magnitude 0.1 and normal 6.67, so the step is 5 and the spacing 0.5, giving 8 intervals.
  const double step = normal < 1.5 ? 1.0 : normal < 3.0 ? 2.0 : normal < 7.0 ? 5.0 : 10.0;
  return step * magnitude;
}

// Sets an axis to exactly lower..upper, with round tick marks.
void setAxisRange(QValueAxis* axis, double lower, double upper, int ticks) {
  axis->setRange(lower, upper);
  axis->setTickInterval(tickInterval(lower, upper, ticks));
}

// The chart must already have its axes: value(0) yields a null pointer for an empty list, and
// setAxisRange uses the result unchecked.
QValueAxis* horizontalAxis(QChartView* view) {
  return qobject_cast<QValueAxis*>(view->chart()->axes(Qt::Horizontal).value(0));
}

QValueAxis* verticalAxis(QChartView* view) {
  return qobject_cast<QValueAxis*>(view->chart()->axes(Qt::Vertical).value(0));
}

// One bound of the charts' ranges, converted from its range box.
long double rangeBound(const QLineEdit* box, const char* where) {
  const long double value = textToFloat(box->text().toStdString(), where);
  // Infinity and NaN are refused here, before they can reach the range check or an axis.
  if (!std::isfinite(value))
    throw std::runtime_error(std::string("The ") + where + " is not a finite number");
  return value;
}

}  // namespace

void TForm1::buildCurvesTab() {
  auto* layout = new QVBoxLayout(TabSheet4);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  QUARVEL_CREATE(Panel5, TabSheet4);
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

  QUARVEL_CREATE(ScrollBox2, TabSheet4);
  layout->addWidget(ScrollBox2, 1);
  auto* area = new QWidget;
  area->setObjectName(QStringLiteral("ScrollBox2Area"));
  // Right and bottom edges of the last chart plus a 2-pixel margin: 914 + 300 + 2 = 1216 wide and
  // 442 + 216 + 2 = 660 high.
  area->resize(ChartLeft.back() + ChartWidth + 2, ChartTop.back() + ChartHeight + 2);
  ScrollBox2->setWidget(area);

  // These tables hold the addresses of the named members, so one loop can assign them all. Their
  // order ties chart k to its series, and SoundingChartCount must not exceed their twelve entries.
  const std::array<QChartView**, 12> charts = {&Chart1, &Chart2,  &Chart3,  &Chart4,
                                               &Chart5, &Chart6,  &Chart7,  &Chart8,
                                               &Chart9, &Chart10, &Chart11, &Chart12};
  const std::array<QScatterSeries**, 12> observed = {
      &Chart1LineSeries1,  &Chart1LineSeries3,  &Chart1LineSeries5,  &Chart1LineSeries7,
      &Chart1LineSeries9,  &Chart1LineSeries11, &Chart1LineSeries13, &Chart1LineSeries15,
      &Chart1LineSeries17, &Chart1LineSeries19, &Chart1LineSeries21, &Chart1LineSeries23};
  const std::array<QLineSeries**, 12> computed = {
      &Chart1LineSeries2,  &Chart1LineSeries4,  &Chart1LineSeries6,  &Chart1LineSeries8,
      &Chart1LineSeries10, &Chart1LineSeries12, &Chart1LineSeries14, &Chart1LineSeries16,
      &Chart1LineSeries18, &Chart1LineSeries20, &Chart1LineSeries22, &Chart1LineSeries24};

  for (int k = 1; k <= SoundingChartCount; ++k) {
    const auto i = static_cast<std::size_t>(k - 1);
    const QString chartName = QStringLiteral("Chart%1").arg(k);
    // A reference to the member itself, so creating the view through it sets Chart1, Chart2 and so
    // on.
    QChartView*& view = *charts[i];
    createNamed(view, chartName.toLatin1().constData(), area);
    // The grid fills row by row: chart 6 has i = 5, thus column 1 and row 1, at (306, 222).
    view->setGeometry(ChartLeft[i % 4], ChartTop[i / 4], ChartWidth, ChartHeight);
    view->setRenderHint(QPainter::Antialiasing);
    view->setRubberBand(QChartView::NoRubberBand);

    auto* chart = new QChart;
    chart->setObjectName(chartName + QStringLiteral("Chart"));
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(2, 4, 2, 2));
    chart->layout()->setContentsMargins(0, 0, 0, 0);

    auto* dots = new QScatterSeries;
    *observed[i] = dots;
    // Chart k owns series 2k - 1 for the observed dots and 2k for the computed line; chart 3 has
    // numbers 5 and 6. The tables above follow the same numbering.
    dots->setObjectName(QStringLiteral("Chart1LineSeries%1").arg(2 * k - 1));
    dots->setName(dots->objectName());
    dots->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    dots->setMarkerSize(7.0);
    dots->setColor(Qt::red);
    dots->setPen(Qt::NoPen);

    auto* line = new QLineSeries;
    *computed[i] = line;
    line->setObjectName(QStringLiteral("Chart1LineSeries%1").arg(2 * k));
    line->setName(line->objectName());
    line->setPen(QPen(Qt::blue, 3));

    // Series and axes must both belong to the chart before attachAxis can link them. The chart
    // takes ownership of them, and setChart then hands the chart to the view.
    chart->addSeries(dots);
    chart->addSeries(line);
    QValueAxis* bottom = makeAxis(QStringLiteral("log(T)"), 17);
    QValueAxis* left = makeAxis(QStringLiteral("log(rho)"), 20);
    chart->addAxis(bottom, Qt::AlignBottom);
    chart->addAxis(left, Qt::AlignLeft);
    for (QAbstractSeries* series :
         {static_cast<QAbstractSeries*>(dots), static_cast<QAbstractSeries*>(line)}) {
      series->attachAxis(bottom);
      series->attachAxis(left);
    }
    view->setChart(chart);

    soundingCharts_[i] = view;
    observedSeries_[i] = dots;
    computedSeries_[i] = line;
  }

  connect(FileNameEdit2, &FileNameEdit::acceptFileName, this, [this](const QString& path) {
    runGuarded([this, &path] { FileNameEdit2AcceptFileName(path); });
  });
  connectClick(Button3, this, &TForm1::Button3Click);
}

void TForm1::FileNameEdit2AcceptFileName(const QString& path) {
  // A file that cannot be opened, or whose first token is no count, changes no chart.
  const CurveFileData curves = readCurveFile(QFile::encodeName(path).toStdString());
  // Charts up to the declared count are shown, at most SoundingChartCount of them; nothing in this
  // handler hides a chart.
  for (int k = 1; k <= SoundingChartCount; ++k)
    if (curves.declaredSites >= k) soundingChart(k)->show();
  for (int k = 1; k <= SoundingChartCount; ++k) {
    // Blocks are visited for all charts, whatever count the file declared, so curves.blocks needs
    // SoundingChartCount entries. A block without periods adds no points.
    const CurveBlock& block = curves.blocks[static_cast<std::size_t>(k - 1)];
    const Sounding& sounding = block.sounding;
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(sounding.periodS.size()));
    // rhoaOhmM must be at least as long as periodS, whose length drives the loop. A period of 100
    // s with 50 ohm m becomes the point (2, 1.699).
    for (std::size_t i = 0; i < sounding.periodS.size(); ++i)
      points.append(QPointF(std::log10(sounding.periodS[i]), std::log10(sounding.te.rhoaOhmM[i])));
    observedSeries(k)->append(points);
    // Without a title in the block, the chart keeps the one it had.
    if (block.titleSet) soundingChart(k)->chart()->setTitle(QString::fromStdString(sounding.site));
  }
  // A block that stopped the reading keeps its points; the status line says where.
  for (const ReadWarning& warning : curves.warnings)
    statusBar()->showMessage(QString::fromStdString(warning.message));
  // Adjust comes last because it may throw on a bad range box; the points, titles and warning are
  // then already in place.
  Button3Click();
}

// Applies the same four bounds to the charts in turn. A bad x box stops the first pass before any
// axis changes, while a bad y box stops it after chart 1 has its new x range.
void TForm1::Button3Click() {
  // Each bound is converted when it is used, so a bad box stops Adjust at that point.
  for (int k = 1; k <= SoundingChartCount; ++k) {
    const long double xLower = rangeBound(Edit12, "lower bound of log(x axis)");
    const long double xUpper = rangeBound(Edit13, "upper bound of log(x axis)");
    requireDrawableRange(xLower, xUpper, "log(x axis)");
    // The wider horizontal axis aims at about 6 intervals, the vertical one at about 4.
    setAxisRange(horizontalAxis(soundingChart(k)), static_cast<double>(xLower),
                 static_cast<double>(xUpper), 6);
    const long double yLower = rangeBound(Edit14, "lower bound of log(y axis)");
    const long double yUpper = rangeBound(Edit15, "upper bound of log(y axis)");
    requireDrawableRange(yLower, yUpper, "log(y axis)");
    setAxisRange(verticalAxis(soundingChart(k)), static_cast<double>(yLower),
                 static_cast<double>(yUpper), 4);
  }
}

}  // namespace quarvel
