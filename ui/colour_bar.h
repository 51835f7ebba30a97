#pragma once
// The colour scale of the section plot, drawn beside it with resistivities at its ticks.

#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

#include "model/section_plot.h"

namespace quarvel {

/// A vertical bar of the 64 colour levels, level 1 (low resistivity, dark red) at the
/// bottom, level 64 (high, dark blue) at the top, on the scale of a colour range: a
/// resistivity's place on the bar is where its level's colour is drawn. Ticks carry
/// resistivities in ohm-m: both ends of the range and the round values (1, 2, 5 times a
/// power of ten) between them that have room.
class ColourBar : public QWidget {
  Q_OBJECT

 public:
  explicit ColourBar(QWidget* parent = nullptr);

  /// Shows the scale of `range` (the last Plot's Rho min and Rho max).
  void setRange(const ColourRange& range);
  /// The colour range shown.
  const ColourRange& range() const { return range_; }

  /// A tick of the bar.
  struct Tick {
    long double rhoOhmM = 0;  ///< the resistivity it marks
    QString label;            ///< its text
    int y = 0;                ///< its place, pixels from the widget's top
  };
  /// The ticks drawn, from the bottom up.
  const QList<Tick>& ticks() const { return ticks_; }
  /// Where the colours are drawn, in widget pixels.
  QRect barRect() const;

  QSize sizeHint() const override { return {104, 300}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  /// Place of a resistivity on the bar, pixels from the top.
  double yOf(long double rhoOhmM) const;
  void placeTicks();

  ColourRange range_{0.0L, 1.0L};
  QList<Tick> ticks_;
};

}  // namespace quarvel
