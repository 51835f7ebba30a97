// The Graph tab: bar, model section chart Chart0 with its four series, and the floating
// section settings and site table panel Panel8.

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QScatterSeries>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QValueAxis>

#include "ui/main_window.h"
#include "ui/string_grid.h"
#include "ui/window_building.h"

namespace quarvel {

namespace {

QValueAxis* makeSectionAxis(const QString& title, double lower, double upper) {
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  axis->setTitleFont(timesFont(20));
  axis->setLabelsFont(timesFont(17));
  axis->setGridLineVisible(false);
  axis->setMinorTickCount(0);
  axis->setLabelFormat(QStringLiteral("%g"));
  axis->setRange(lower, upper);
  return axis;
}

}  // namespace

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

  QValueAxis* bottom = makeSectionAxis(QStringLiteral("Distance, km"), 0.0, 1.0);
  QValueAxis* left = makeSectionAxis(QStringLiteral("Elevation, km"), -5.0, 3.0);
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
}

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

  bindEdit(Edit16, &ModelStore::Edit16);
  bindEdit(Edit18, &ModelStore::Edit18);
}

}  // namespace quarvel
