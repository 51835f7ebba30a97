// Draws the landscape picture of the start-up notice (notice_landscape.png).
// Build and run once: cmake --build <dir> --target quarvel_make_landscape, then
// quarvel_make_landscape ui/resources/notice_landscape.png

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

namespace {

// A ridge line across the picture through the given heights (fractions of the height).
QPainterPath ridge(int width, int height, std::initializer_list<double> heights) {
  QPainterPath path;
  path.moveTo(0, height);
  const int n = static_cast<int>(heights.size()) - 1;
  int i = 0;
  for (const double h : heights) path.lineTo(width * i++ / static_cast<double>(n), height * h);
  path.lineTo(width, height);
  path.closeSubpath();
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: quarvel_make_landscape <output.png>\n");
    return 2;
  }
  constexpr int W = 720;
  constexpr int H = 360;
  QImage image(W, H, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);

  // Evening sky and a low sun.
  QLinearGradient sky(0, 0, 0, H * 0.7);
  sky.setColorAt(0.0, QColor(58, 96, 160));
  sky.setColorAt(0.6, QColor(150, 180, 215));
  sky.setColorAt(1.0, QColor(240, 200, 150));
  p.fillRect(image.rect(), sky);
  QRadialGradient sun(QPointF(W * 0.72, H * 0.46), 42);
  sun.setColorAt(0.0, QColor(255, 245, 210));
  sun.setColorAt(0.5, QColor(255, 225, 160));
  sun.setColorAt(1.0, QColor(255, 225, 160, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(sun);
  p.drawEllipse(QPointF(W * 0.72, H * 0.46), 42, 42);

  // Three ranges of hills, paler with distance.
  p.setBrush(QColor(120, 140, 170));
  p.drawPath(ridge(W, H, {0.52, 0.40, 0.47, 0.33, 0.44, 0.38, 0.50, 0.42, 0.48}));
  p.setBrush(QColor(84, 112, 96));
  p.drawPath(ridge(W, H, {0.60, 0.55, 0.62, 0.50, 0.58, 0.63, 0.54, 0.60, 0.57}));
  p.setBrush(QColor(62, 92, 58));
  p.drawPath(ridge(W, H, {0.74, 0.70, 0.76, 0.72, 0.68, 0.75, 0.71, 0.73, 0.70}));

  // A field of MT stations: tripods with a pair of electrode lines.
  p.setPen(QPen(QColor(40, 40, 40), 2));
  for (const double x : {0.18, 0.41, 0.63, 0.86}) {
    const double base = H * 0.86;
    const double cx = W * x;
    p.drawLine(QPointF(cx, base - 26), QPointF(cx - 9, base));
    p.drawLine(QPointF(cx, base - 26), QPointF(cx + 9, base));
    p.drawLine(QPointF(cx, base - 26), QPointF(cx, base));
    p.drawLine(QPointF(cx - 40, base + 4), QPointF(cx + 40, base + 4));
  }
  p.end();
  return image.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
