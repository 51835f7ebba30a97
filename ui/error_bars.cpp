#include "ui/error_bars.h"

#include <QAbstractAxis>
#include <QChart>
#include <QPainter>
#include <QValueAxis>
#include <QXYSeries>
#include <algorithm>
#include <cmath>
#include <utility>

namespace quarvel {

namespace {

// Just under the series (whose items stand at 4), above the grid lines and the axes.
constexpr qreal BarsZValue = 3.5;
// Half the width of the caps at the ends of a bar, pixels.
constexpr qreal CapHalfWidth = 3.0;

struct PlacedBar {
  QLineF line;
  bool capLow = false;   // the lower end is the bar's own end, not the plot's edge
  bool capHigh = false;  // likewise the upper end
};

}  // namespace

ErrorBars::ErrorBars(QChart* chart, QXYSeries* series, const QColor& colour)
    : QGraphicsObject(chart), chart_(chart), series_(series), pen_(colour, 1.5) {
  pen_.setCapStyle(Qt::FlatCap);
  setZValue(BarsZValue);
  setVisible(series_->isVisible());
  connect(series_, &QAbstractSeries::visibleChanged, this,
          [this] { setVisible(series_->isVisible()); });
  connect(chart_, &QChart::plotAreaChanged, this, &ErrorBars::placeAgain);
  for (QAbstractAxis* axis : series_->attachedAxes())
    if (auto* values = qobject_cast<QValueAxis*>(axis))
      connect(values, &QValueAxis::rangeChanged, this, [this] { update(); });
  placeAgain();
}

void ErrorBars::setBars(QList<ErrorBar> bars) {
  bars_ = std::move(bars);
  update();
}

void ErrorBars::placeAgain() {
  prepareGeometryChange();
  area_ = chart_->plotArea();
  update();
}

QRectF ErrorBars::boundingRect() const {
  return area_.adjusted(-CapHalfWidth - 1, -1, CapHalfWidth + 1, 1);
}

namespace {

// The bars of `bars` placed on `chart` through the mapping of `series`, clipped to `area`.
QList<PlacedBar> placeBars(const QList<ErrorBar>& bars, QChart* chart, QXYSeries* series,
                           const QRectF& area) {
  QList<PlacedBar> placed;
  const qreal tolerance = 0.5;
  for (const ErrorBar& bar : bars) {
    // 1. Where the ends fall: a missing end lies beyond the edge it points to.
    const qreal x = chart->mapToPosition(QPointF(bar.x, 0.0), series).x();
    if (!std::isfinite(x) || x < area.left() - tolerance || x > area.right() + tolerance) continue;
    const qreal lowY = std::isfinite(bar.low)
                           ? chart->mapToPosition(QPointF(bar.x, bar.low), series).y()
                           : area.bottom() + 1.0;
    const qreal highY = std::isfinite(bar.high)
                            ? chart->mapToPosition(QPointF(bar.x, bar.high), series).y()
                            : area.top() - 1.0;
    if (!std::isfinite(lowY) || !std::isfinite(highY)) continue;
    // 2. A bar wholly above or below the plot is not drawn; the rest is cut at its edges.
    if (std::max(lowY, highY) < area.top() || std::min(lowY, highY) > area.bottom()) continue;
    PlacedBar p;
    p.capLow = lowY >= area.top() - tolerance && lowY <= area.bottom() + tolerance;
    p.capHigh = highY >= area.top() - tolerance && highY <= area.bottom() + tolerance;
    p.line = QLineF(x, std::clamp(lowY, area.top(), area.bottom()), x,
                    std::clamp(highY, area.top(), area.bottom()));
    placed.append(p);
  }
  return placed;
}

}  // namespace

QList<QLineF> ErrorBars::drawnLines() const {
  QList<QLineF> lines;
  for (const PlacedBar& bar : placeBars(bars_, chart_, series_, chart_->plotArea()))
    lines.append(bar.line);
  return lines;
}

void ErrorBars::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  if (bars_.isEmpty()) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(pen_);
  for (const PlacedBar& bar : placeBars(bars_, chart_, series_, chart_->plotArea())) {
    painter->drawLine(bar.line);
    const qreal x = bar.line.x1();
    if (bar.capLow)
      painter->drawLine(QLineF(x - CapHalfWidth, bar.line.y1(), x + CapHalfWidth, bar.line.y1()));
    if (bar.capHigh)
      painter->drawLine(QLineF(x - CapHalfWidth, bar.line.y2(), x + CapHalfWidth, bar.line.y2()));
  }
  painter->restore();
}

}  // namespace quarvel
