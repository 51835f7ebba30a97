#pragma once
// Error bars of the observed points of a chart series (internal to the ui layer).
//
// Qt Charts has no error-bar series, so the bars are drawn by one graphics item on the chart:
// each bar is a vertical line with short caps between two values of the series' vertical
// axis, placed through the chart's own mapping of values to positions whenever it paints, so
// that the bars follow every change of the plot area and of the axis ranges. Bars are clipped
// to the plot area; an end that has no value (the lower end of a resistivity whose error
// reaches zero, on a logarithmic scale) runs to the edge of the plot area.

#include <QGraphicsObject>
#include <QList>
#include <QPen>
#include <QPointF>
#include <QRectF>

class QChart;
class QXYSeries;

namespace quarvel {

/// One error bar in the values of a series: at x, from low to high (either may be NaN for
/// "beyond the edge of the plot").
struct ErrorBar {
  double x = 0;     ///< place along the horizontal axis
  double low = 0;   ///< lower end on the vertical axis
  double high = 0;  ///< upper end on the vertical axis
  bool operator==(const ErrorBar&) const = default;
};

/// The error bars of one series, drawn just under its points in the series' colour.
class ErrorBars : public QGraphicsObject {
  Q_OBJECT

 public:
  /// Bars of `series`, which must already be on `chart` with its axes; the item belongs to
  /// the chart and is shown while the series is.
  ErrorBars(QChart* chart, QXYSeries* series, const QColor& colour);

  /// Replaces the bars.
  void setBars(QList<ErrorBar> bars);
  /// The bars, in the values of the series.
  const QList<ErrorBar>& bars() const { return bars_; }
  /// The bars as drawn now: a line per bar whose place lies in the plot area horizontally,
  /// in chart coordinates, clipped to the plot area.
  QList<QLineF> drawnLines() const;

  /// The plot area, where the bars are drawn.
  QRectF boundingRect() const override;
  /// Draws the bars with their caps.
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  /// The plot area or the axis ranges changed: the bars move.
  void placeAgain();

  QChart* chart_;
  QXYSeries* series_;
  QPen pen_;
  QList<ErrorBar> bars_;
  QRectF area_;  // plot area when last placed, chart coordinates
};

}  // namespace quarvel
