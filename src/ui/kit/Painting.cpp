#include "ui/kit/Painting.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/kit/Palette.h"

namespace mosaro::kit {
namespace {

constexpr const char* kClipRadius = "mosaroClipRadius";

}  // namespace

void setClipRadius(QWidget* container, double radius) { container->setProperty(kClipRadius, radius); }

void clipToRoundedAncestors(QPainter& painter, const QWidget* widget) {
  for (const QWidget* ancestor = widget->parentWidget(); ancestor != nullptr; ancestor = ancestor->parentWidget()) {
    const QVariant radius = ancestor->property(kClipRadius);
    if (radius.isValid()) {
      QPainterPath shape;
      const QPoint offset = widget->mapTo(ancestor, QPoint(0, 0));
      shape.addRoundedRect(QRectF(ancestor->rect()).translated(-offset), radius.toDouble(), radius.toDouble());
      painter.setClipPath(shape, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    if (ancestor->isWindow()) break;
  }
}

void paintRoundedBox(QPainter& painter, const QRectF& rect, double radius, const QColor& fill, const QColor& border,
                     double borderWidth) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  if (fill.isValid() && fill.alpha() > 0) {
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
  }
  if (borderWidth > 0 && border.isValid() && border.alpha() > 0) {
    const double half = borderWidth / 2;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(border, borderWidth));
    const double r = std::max(0.0, radius - half);
    painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), r, r);
  }
  painter.restore();
}

namespace {

// The rings of a soft shadow around `base`; see paintSoftShadow().
void paintShadowRings(QPainter& painter, const QRectF& base, double radius, const QColor& color, double blur) {
  // Stacked rings that grow and fade approximate a gaussian spread of `blur`.
  const int steps = std::clamp(static_cast<int>(blur / 2), 4, 16);
  for (int i = steps; i >= 1; --i) {
    const double spread = blur / 2 * i / steps;
    const double share = 1.0 / steps;
    painter.setBrush(withOpacity(color, share * 1.6 * (1 - static_cast<double>(i - 1) / steps)));
    painter.drawRoundedRect(base.adjusted(-spread, -spread, spread, spread), radius + spread, radius + spread);
  }
}

// A shadow drawn once into an image, for a rectangle of a size in device pixels.
struct ShadowKey {
  int width = 0;  // device pixels
  int height = 0;
  double radius = 0;
  double blur = 0;
  double ratio = 1;
  QRgb argb = 0;
  bool operator==(const ShadowKey&) const = default;
};

struct DrawnShadow {
  ShadowKey key;
  QImage image;
};

// The shadows drawn lately, newest last. The looping pictures show the same few shadows every frame and
// the stacked rings are costly, so they are kept up to a bound in bytes and the oldest go first.
constexpr qsizetype kShadowBytes = 4 * 1024 * 1024;
std::vector<DrawnShadow>& drawnShadows() {
  static std::vector<DrawnShadow> shadows;
  return shadows;
}

// Room left around the rings for their antialiased edge, in points.
constexpr double kShadowMargin = 1;

QImage drawShadow(const ShadowKey& key, const QColor& color) {
  const double outset = key.blur / 2 + kShadowMargin;
  const QSizeF rect(key.width / key.ratio, key.height / key.ratio);
  const QSize pixels(static_cast<int>(std::ceil((rect.width() + 2 * outset) * key.ratio)),
                     static_cast<int>(std::ceil((rect.height() + 2 * outset) * key.ratio)));
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  image.setDevicePixelRatio(key.ratio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  paintShadowRings(painter, QRectF(QPointF(outset, outset), rect), key.radius, color, key.blur);
  return image;
}

const QImage& shadowFor(const ShadowKey& key, const QColor& color) {
  std::vector<DrawnShadow>& shadows = drawnShadows();
  const auto found = std::find_if(shadows.begin(), shadows.end(), [&](const DrawnShadow& s) { return s.key == key; });
  if (found != shadows.end()) {
    std::rotate(found, found + 1, shadows.end());
    return shadows.back().image;
  }
  QImage image = drawShadow(key, color);
  qsizetype bytes = image.sizeInBytes();
  for (const DrawnShadow& s : shadows) bytes += s.image.sizeInBytes();
  auto oldest = shadows.begin();
  while (bytes > kShadowBytes && oldest != shadows.end()) bytes -= (oldest++)->image.sizeInBytes();
  shadows.erase(shadows.begin(), oldest);
  shadows.push_back({key, std::move(image)});
  return shadows.back().image;
}

}  // namespace

void paintSoftShadow(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double blur,
                     double offsetY) {
  if (!(blur > 0) || !rect.isValid() || !painter.isActive()) return;
  const QRectF base = rect.translated(0, offsetY);
  const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  // The size in whole device pixels: a shadow is soft, so a fraction of a pixel does not show, and a
  // picture that moves or grows by fractions still finds its shadow drawn.
  const ShadowKey key{static_cast<int>(std::lround(rect.width() * ratio)),
                      static_cast<int>(std::lround(rect.height() * ratio)), radius, blur, ratio, color.rgba()};
  if (key.width <= 0 || key.height <= 0) return;
  const QImage& image = shadowFor(key, color);
  if (image.isNull()) return;
  const double outset = blur / 2 + kShadowMargin;
  painter.save();
  // A picture that is turned or scaled draws the shadow filtered rather than in blocks.
  if (painter.worldTransform().type() > QTransform::TxTranslate) painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(base.topLeft() - QPointF(outset, outset), image);
  painter.restore();
}

void dropDrawnShadows() {
  std::vector<DrawnShadow>().swap(drawnShadows());
}

void paintFocusRing(QPainter& painter, const QRectF& rect, double radius) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  const Palette& colors = Palette::current();
  painter.setPen(QPen(withOpacity(colors[Role::accent], 0.6), 2));
  painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), std::max(0.0, radius - 1), std::max(0.0, radius - 1));
  // The accent ring vanishes on an accent fill (a primary button, a switch that is on): a line in the
  // background colour inside it shows there, and beside a plain control it melts into the background.
  painter.setPen(QPen(colors[Role::background], 1.5));
  painter.drawRoundedRect(rect.adjusted(2.75, 2.75, -2.75, -2.75), std::max(0.0, radius - 2.75),
                          std::max(0.0, radius - 2.75));
  painter.restore();
}

}  // namespace mosaro::kit
