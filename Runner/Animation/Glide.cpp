/*
 * Gives one window move its layers and schedules their animations on the media clock. The
 * constructor fixes the look at the old frame, slide() schedules the travel, and blend() puts the
 * fresh picture over the old one and steers to the real frame if that differs. Property changes
 * that last go through travel(), which writes the end value to the layer at once and lets an
 * animation cover the time before, so nothing has to run when an animation ends. blend() therefore
 * starts its correction from the end values that slide() has already written.
 */
#include "Animation/Glide.h"

#include <algorithm>

#include "Animation/Overlay.h"
#include "platform/layers/Transaction.h"

namespace mosaro::animation {
namespace {

constexpr double kCorner = 12;
constexpr double kCorrection = 0.15;

QRectF sized(double w, double h) { return QRectF(0, 0, w, h); }

// One property's travel: from the animation's start value, else what the layer holds now, to `to`, then
// held there.
void travel(layers::Layer& layer, const char* keyPath, const layers::Value& to, layers::Animation a, double begin,
            layers::FillMode fill, const std::string& key) {
  a.keyPath = keyPath;
  // Must be read before setValue() below replaces it, or start and end would be equal and the
  // change would be a jump.
  if (!a.from) a.from = layer.value(keyPath);
  a.to = to;
  a.beginTime = begin;
  a.fillMode = fill;
  layer.addAnimation(std::move(a), key);
  layer.setValue(keyPath, to);
}

}  // namespace

Glide::Glide(const host::WindowMove& m, const QImage& image, Overlay& overlay)
    : move(m),
      holder(layers::Layer::make()),
      clip(layers::Layer::make()),
      old(layers::Layer::make()),
      start(overlay.canvasRect(m.from)),
      target(overlay.canvasRect(m.to)),
      oldImage(image) {
  // With the anchor at the top-left corner, a layer's position is its frame's top-left point,
  // which is what slide() and blend() animate.
  for (const auto& layer : {holder, clip, old}) layer->setAnchorPoint(QPointF(0, 0));
  holder->setFrame(start);
  // Opacity 0.3 and radius 16 are also the first and last keyframes of the lift in slide(); change
  // them together or the shadow jumps.
  holder->setShadowOpacity(0.3);
  holder->setShadowRadius(16);
  holder->setShadowOffset(QPointF(0, 8));
  holder->setShadowPath(layers::Path::roundedRect(sized(start.width(), start.height()), kCorner));
  clip->setFrame(sized(start.width(), start.height()));
  clip->setCornerRadius(kCorner);
  // The shadow sits on `holder` because masking here would cut it off.
  clip->setMasksToBounds(true);
  old->setContents(image);
  old->setContentsGravity(layers::ContentsGravity::resize);
  old->setContentsScale(overlay.scale());
  old->setFrame(sized(start.width(), start.height()));
  clip->addSublayer(old);
  holder->addSublayer(clip);
  overlay.canvas().addSublayer(holder);
}

void Glide::slide(double begin, bool lift, bool zoom, const AnimationMaker& maker) {
  const QRectF& f = start;
  const QRectF& t = target;
  QSizeF shown(f.width(), f.height());
  if (zoom) {
    // The larger ratio wins, so the picture covers the new frame. From 400x300 to 800x450 the
    // ratios are 2 and 1.5; the picture becomes 800x600 and `clip` cuts the lower 150. The guards
    // keep a frame without size from dividing by zero.
    const double sx = t.width() / std::max(1.0, f.width());
    const double sy = f.height() > 1 ? t.height() / f.height() : t.height();
    const double k = sx <= sy ? sy : sx;
    shown = QSizeF(f.width() * k, f.height() * k);
  } else if (t.height() > f.height() + 1 || t.width() > f.width() + 1) {
    // A window that grows both ways takes the colour of its bottom edge. Without a colour the
    // invalid QColor remains, which blend() reads as nothing to fade.
    const auto colour = edgeColor(oldImage ? &*oldImage : nullptr, t.height() > f.height() + 1);
    clip->setBackgroundColor(colour.value_or(QColor()));
  }
  const layers::Path shadow = layers::Path::roundedRect(sized(t.width(), t.height()), kCorner);

  layers::TransactionScope transaction;
  const auto backwards = layers::FillMode::backwards;
  travel(*holder, "position", t.topLeft(), maker(), begin, backwards, "position");
  travel(*holder, "bounds", sized(t.width(), t.height()), maker(), begin, backwards, "bounds");
  travel(*holder, "shadowPath", shadow, maker(), begin, backwards, "shadowPath");
  travel(*clip, "bounds", sized(t.width(), t.height()), maker(), begin, backwards, "bounds");
  travel(*old, "bounds", sized(shown.width(), shown.height()), maker(), begin, backwards, "bounds");
  if (lift) {
    // The maker is called here for its duration alone, so the shadow peaks at 30% of the travel.
    // The keyframes end at the resting values, so the layer's own values stay untouched.
    const double d = maker().duration;
    const std::vector<double> times{0, 0.3, 1};
    auto opacity = layers::Animation::keyframes("shadowOpacity", {0.3, 0.5, 0.3}, times, d);
    opacity.beginTime = begin;
    holder->addAnimation(std::move(opacity), "shadowOpacity");
    auto radius = layers::Animation::keyframes("shadowRadius", {16.0, 30.0, 16.0}, times, d);
    radius.beginTime = begin;
    holder->addAnimation(std::move(radius), "shadowRadius");
  }
}

void Glide::blend(const QImage& picture, const QRectF& landed, double begin, double duration, double landing) {
  if (revealed) return;
  auto layer = layers::Layer::make();
  layer->setAnchorPoint(QPointF(0, 0));
  layer->setContents(picture);
  layer->setContentsGravity(layers::ContentsGravity::resize);
  layer->setContentsScale(old->model().contentsScale);

  layers::TransactionScope transaction;
  // The fresh picture has its landed size from the start; while the slide still runs, `clip` shows
  // only what fits.
  layer->setFrame(sized(landed.width(), landed.height()));
  clip->addSublayer(layer);
  const auto backwards = layers::FillMode::backwards;
  travel(*layer, "opacity", 1.0, layers::Animation::basic("", 0.0, {}, duration), begin, backwards, "opacity");
  travel(*old, "opacity", 0.0, layers::Animation::basic("", 1.0, {}, duration), begin, backwards, "opacity");
  if (const QColor edge = clip->model().backgroundColor; edge.isValid()) {
    travel(*clip, "backgroundColor", QColor(Qt::transparent), layers::Animation::basic("", {}, {}, duration), begin,
           backwards, "backgroundColor");
    // Comes after travel(), which needs the old colour as its start.
    clip->setBackgroundColor(QColor());
  }
  if (landed != target) {
    // Until the landing the slide shows; only then does the picture follow the window to where it is.
    const auto none = layers::FillMode::removed;
    // The start is the slide's end value: with a target x of 100 and a landed x of 110, the holder
    // moves from 100 to 110. The separate keys keep these apart from the slide's animations.
    const layers::Animation correction = layers::Animation::basic("", {}, {}, kCorrection);
    travel(*holder, "position", landed.topLeft(), correction, landing, none, "position-actual");
    travel(*holder, "bounds", sized(landed.width(), landed.height()), correction, landing, none, "bounds-actual");
    travel(*clip, "bounds", sized(landed.width(), landed.height()), correction, landing, none, "bounds-actual");
  }
  fresh = std::move(layer);
  revealed = true;
}

std::optional<QColor> Glide::edgeColor(const QImage* image, bool bottom) {
  if (!image || image->isNull()) return std::nullopt;
  const int w = image->width(), h = image->height();
  if (w <= 120 || h <= 120) return std::nullopt;
  // For 1000x800 pixels the bottom strip is 600x24 at (200, 752): clear of the corners and of the
  // outermost 24 pixels.
  const QRect strip = bottom ? QRect(w / 5, h - 48, 3 * w / 5, 24) : QRect(w - 48, h / 5, 24, 3 * h / 5);
  const QImage cut = image->copy(strip);
  if (cut.isNull()) return std::nullopt;
  // Smooth scaling does most of the averaging, and the 32-bit format lets each row be read as
  // QRgb.
  const QImage small = cut.scaled(8, 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (small.isNull() || small.width() != 8 || small.height() != 8) return std::nullopt;
  double r = 0, g = 0, b = 0;
  for (int y = 0; y < 8; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(small.constScanLine(y));
    for (int x = 0; x < 8; ++x) {
      r += qRed(row[x]);
      g += qGreen(row[x]);
      b += qBlue(row[x]);
    }
  }
  // 64 samples of 0 to 255 become 0 to 1: a red sum of 8160 gives 127.5, then 0.5. The result is
  // opaque whatever the samples' alpha.
  return QColor::fromRgbF(static_cast<float>(r / 64 / 255), static_cast<float>(g / 64 / 255),
                          static_cast<float>(b / 64 / 255), 1.0f);
}

}  // namespace mosaro::animation
