#include "ui/sounding_chart.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include "ui/chart_axes.h"
#include "ui/window_building.h"

namespace quarvel {

SoundingChart::SoundingChart(int k, QWidget* parent) {
  const QString chartName = QStringLiteral("Chart%1").arg(k);
  view_ = new QChartView(parent);
  view_->setObjectName(chartName);
  view_->setRenderHint(QPainter::Antialiasing);
  view_->setRubberBand(QChartView::NoRubberBand);

  auto* chart = new QChart;
  chart->setObjectName(chartName + QStringLiteral("Chart"));
  chart->legend()->hide();
  chart->setBackgroundRoundness(0);
  chart->setMargins(QMargins(2, 4, 2, 2));
  chart->layout()->setContentsMargins(0, 0, 0, 0);

  observed_ = new QScatterSeries;
  observed_->setObjectName(QStringLiteral("Chart1LineSeries%1").arg(2 * k - 1));
  observed_->setName(observed_->objectName());
  observed_->setMarkerShape(QScatterSeries::MarkerShapeCircle);
  observed_->setMarkerSize(7.0);
  observed_->setColor(Qt::red);
  observed_->setPen(Qt::NoPen);

  computed_ = new QLineSeries;
  computed_->setObjectName(QStringLiteral("Chart1LineSeries%1").arg(2 * k));
  computed_->setName(computed_->objectName());
  computed_->setPen(QPen(Qt::blue, 3));

  chart->addSeries(observed_);
  chart->addSeries(computed_);
  QValueAxis* bottom = makeValueAxis({QStringLiteral("log(T)"), 17, 17, true});
  QValueAxis* left = makeValueAxis({QStringLiteral("log(rho)"), 20, 17, true});
  chart->addAxis(bottom, Qt::AlignBottom);
  chart->addAxis(left, Qt::AlignLeft);
  for (QAbstractSeries* series :
       {static_cast<QAbstractSeries*>(observed_), static_cast<QAbstractSeries*>(computed_)}) {
    series->attachAxis(bottom);
    series->attachAxis(left);
  }
  view_->setChart(chart);
}

void SoundingChart::setTitle(const QString& title) {
  view_->chart()->setTitle(title);
}

void SoundingChart::setXRange(double lower, double upper) {
  setAxisRange(valueAxis(view_, Qt::Horizontal), lower, upper, 6);
}

void SoundingChart::setYRange(double lower, double upper) {
  setAxisRange(valueAxis(view_, Qt::Vertical), lower, upper, 4);
}

}  // namespace quarvel
