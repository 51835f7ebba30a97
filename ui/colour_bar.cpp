#include "ui/colour_bar.h"

#include <QPainter>
#include <QPen>
#include <cmath>
#include <vector>

#include "model/number_text.h"
#include "ui/window_building.h"

namespace quarvel {

namespace {

constexpr int BarLeft = 8;
constexpr int BarWidth = 20;
constexpr int BarTop = 34;
constexpr int BarBottomMargin = 14;
constexpr int TickLength = 5;
// Least distance between two tick labels, pixels.
constexpr double LabelRoom = 16.0;

QFont labelFont() {
  return timesFont(14);
}

}  // namespace

ColourBar::ColourBar(QWidget* parent) : QWidget(parent) {
  setMinimumSize(104, 160);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
}

void ColourBar::setRange(const ColourRange& range) {
  range_ = range;
  placeTicks();
  update();
}

QRect ColourBar::barRect() const {
  return {BarLeft, BarTop, BarWidth, std::max(height() - BarTop - BarBottomMargin, 1)};
}

// The bar spans the unrounded levels 0 (Rho min, its bottom) to 64 (Rho max, its top); level
// L is drawn over L - 0.5 .. L + 0.5, the resistivities that round to it.
double ColourBar::yOf(long double rhoOhmM) const {
  const QRect bar = barRect();
  const long double u = (std::log10(rhoOhmM) - range_.log10Min) /
                        (range_.log10Max - range_.log10Min) * ColourLevelCount;
  return bar.bottom() + 1 - static_cast<double>(u) * bar.height() / ColourLevelCount;
}

void ColourBar::placeTicks() {
  ticks_.clear();
  if (!(range_.log10Max > range_.log10Min)) return;
  const long double rhoMin = std::pow(10.0L, range_.log10Min);
  const long double rhoMax = std::pow(10.0L, range_.log10Max);
  const auto tick = [this](long double rho) {
    return Tick{rho, QString::fromStdString(formatGeneral(rho)),
                static_cast<int>(std::lround(yOf(rho)))};
  };
  const Tick low = tick(rhoMin);
  const Tick high = tick(rhoMax);
  // The round values strictly between the ends, from the bottom up.
  const auto between = [&](const std::vector<int>& mantissas) {
    QList<Tick> list;
    for (int e = static_cast<int>(std::floor(range_.log10Min));
         e <= static_cast<int>(std::ceil(range_.log10Max)); ++e)
      for (const int m : mantissas) {
        const long double rho = m * std::pow(10.0L, e);
        if (rho > rhoMin * 1.000001L && rho < rhoMax / 1.000001L) list.append(tick(rho));
      }
    return list;
  };
  const auto roomy = [&](const QList<Tick>& inner) {
    double lastY = low.y;
    for (const Tick& t : inner) {
      if (lastY - t.y < LabelRoom) return false;
      lastY = t.y;
    }
    return lastY - high.y >= LabelRoom;
  };
  // The finest of 1-2-5, 1-3 and decades whose labels all have room; else the decades that do.
  QList<Tick> inner;
  bool found = false;
  for (const std::vector<int>& mantissas : {std::vector<int>{1, 2, 5}, {1, 3}, {1}}) {
    inner = between(mantissas);
    if ((found = roomy(inner))) break;
  }
  if (!found) {
    QList<Tick> kept;
    double lastY = low.y;
    for (const Tick& t : inner)
      if (lastY - t.y >= LabelRoom && t.y - high.y >= LabelRoom) {
        kept.append(t);
        lastY = t.y;
      }
    inner = kept;
  }
  ticks_.append(low);
  ticks_.append(inner);
  ticks_.append(high);
}

void ColourBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeTicks();
}

void ColourBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(labelFont());
  painter.setPen(Qt::black);
  painter.drawText(QRect(0, 4, width(), 26), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral(" Rho, ohm.m"));
  if (ticks_.isEmpty()) return;

  // 1. The 64 levels.
  const QRect bar = barRect();
  const double levelHeight = static_cast<double>(bar.height()) / ColourLevelCount;
  for (int level = 1; level <= ColourLevelCount; ++level) {
    const double lower = level == 1 ? 0.0 : level - 0.5;
    const double upper = std::min(level + 0.5, static_cast<double>(ColourLevelCount));
    const double top = bar.bottom() + 1 - upper * levelHeight;
    const double bottom = bar.bottom() + 1 - lower * levelHeight;
    const Rgb rgb = levelColour(level);
    painter.fillRect(QRectF(bar.left(), top, bar.width(), bottom - top),
                     QColor(rgb.red, rgb.green, rgb.blue));
  }
  painter.setPen(QPen(Qt::black, 1));
  painter.drawRect(bar.adjusted(0, 0, -1, -1));

  // 2. Ticks and their resistivities.
  const QFontMetrics metrics(labelFont());
  for (const Tick& t : ticks_) {
    painter.drawLine(bar.right() + 1, t.y, bar.right() + TickLength, t.y);
    painter.drawText(QPoint(bar.right() + TickLength + 3, t.y + metrics.ascent() / 2 - 1), t.label);
  }
}

}  // namespace quarvel
