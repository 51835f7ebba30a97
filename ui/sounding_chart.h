#pragma once
// One sounding chart of the Curves TE tab: a site's observed points and computed curve.

#include <QList>
#include <QPointF>
#include <QString>

class QChartView;
class QLineSeries;
class QScatterSeries;
class QWidget;

namespace quarvel {

/// A chart of log10 apparent resistivity against log10 period: the observed points as red
/// dots (first series) under the computed curve as a blue line 3 pixels wide (second series).
/// The chart view is a child of its parent widget; the series and axes belong to the chart.
class SoundingChart {
 public:
  /// Builds chart k (1..12) on `parent`, named "Chart<k>" with the series
  /// "Chart1LineSeries<2k-1>" (observed) and "Chart1LineSeries<2k>" (computed).
  SoundingChart(int k, QWidget* parent);

  QChartView* view() const { return view_; }
  QScatterSeries* observed() const { return observed_; }
  QLineSeries* computed() const { return computed_; }

  /// Shows the chart title.
  void setTitle(const QString& title);
  /// Sets the horizontal axis to exactly lower..upper (log10 of the period in s).
  void setXRange(double lower, double upper);
  /// Sets the vertical axis to exactly lower..upper (log10 of the apparent resistivity).
  void setYRange(double lower, double upper);

 private:
  QChartView* view_ = nullptr;
  QScatterSeries* observed_ = nullptr;
  QLineSeries* computed_ = nullptr;
};

}  // namespace quarvel
