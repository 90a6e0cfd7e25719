/*
 * Draws blurred shadows from pictures that are made once and kept in a shared cache. A shape is
 * filled into an alpha mask, blurred with box passes, tinted and stored under a key of its
 * measures, blur and colour. General outlines get a picture of their full size, while
 * drawRounded() keeps one small square per corner, blur and colour and stretches its pieces to fit
 * a rectangle, turning to draw() when the rectangle is too small for that. The cache has no lock,
 * so the callers must stay on one thread.
 */
#include "platform/layers/Shadows.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <tuple>
#include <vector>

namespace mosaro::layers {
namespace {

constexpr std::size_t kCacheLimit = 128;

// Three box blurs in a row come close to a Gaussian of deviation sigma.
std::vector<int> boxSizes(double sigma) {
  // Picks two neighbouring odd widths and how many passes use the smaller one. For sigma 2 the
  // ideal is 4.12, so lower goes from 4 to 3 and upper is 5; m is 1.5, rounded to 2, and the
  // passes are 3, 3 and 5. Odd widths have a middle pixel, so the blur does not shift the picture.
  const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double m = (12 * sigma * sigma - 3.0 * lower * lower - 4.0 * 3 * lower - 3 * 3) / (-4.0 * lower - 4);
  const int usesLower = static_cast<int>(std::round(m));
  std::vector<int> sizes;
  for (int i = 0; i < 3; ++i) sizes.push_back(i < usesLower ? lower : upper);
  return sizes;
}

// One box blur of half-width r along rows (stride 1) or columns (stride = width), in place.
void boxPass(std::vector<float>& data, int width, int height, int r, bool rows) {
  if (r <= 0) return;
  const int lines = rows ? height : width, length = rows ? width : height;
  const int step = rows ? 1 : width;
  // The line is copied first because the results overwrite data while the old values are still
  // needed for the sum.
  std::vector<float> line(static_cast<std::size_t>(length));
  const float scale = 1.0f / static_cast<float>(2 * r + 1);
  for (int l = 0; l < lines; ++l) {
    const int start = rows ? l * width : l;
    for (int i = 0; i < length; ++i) line[static_cast<std::size_t>(i)] = data[static_cast<std::size_t>(start + i * step)];
    // A running sum keeps the cost per pixel the same for any width. Pixels outside the image
    // count as 0 while the divisor stays 2r + 1, so the blur fades towards the edges.
    float sum = 0;
    for (int i = -r; i <= r; ++i)
      if (i >= 0 && i < length) sum += line[static_cast<std::size_t>(i)];
    for (int i = 0; i < length; ++i) {
      data[static_cast<std::size_t>(start + i * step)] = sum * scale;
      // Moves the window one pixel on: with r 1 at i 2, it adds pixel 4 and drops pixel 1.
      const int add = i + r + 1, drop = i - r;
      if (add < length) sum += line[static_cast<std::size_t>(add)];
      if (drop >= 0) sum -= line[static_cast<std::size_t>(drop)];
    }
  }
}

QImage colored(const QImage& alpha, const QColor& color) {
  QImage out(alpha.size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.fillRect(out.rect(), color);
  // Keeps the flat colour in proportion to the mask, so the colour's own alpha and the mask's
  // coverage multiply.
  p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
  p.drawImage(0, 0, alpha);
  return out;
}

// What tells one cached picture from another. Rounded rectangles leave width, height and outline
// at 0, since one picture serves all their sizes.
struct Key {
  int width, height;
  int corner2, radius2;  // halves of a point
  QRgb color;
  std::size_t outline;
  bool operator<(const Key& o) const {
    // Every field must take part in the comparison; pictures that differ only in a field left out
    // would be taken for the same one.
    return std::tie(width, height, corner2, radius2, color, outline) <
           std::tie(o.width, o.height, o.corner2, o.radius2, o.color, o.outline);
  }
};

// Drops the picture unused for longest once the limit is reached. The list runs from the oldest
// use to the latest, and each map entry holds its own place in that list. A returned picture
// belongs to the cache and may be gone after the next put().
class Cache {
 public:
  const QImage* find(const Key& key) {
    const auto it = images_.find(key);
    if (it == images_.end()) return nullptr;
    // Moves the key to the recent end. Splicing keeps the iterator stored in the map valid.
    order_.splice(order_.end(), order_, it->second.second);
    return &it->second.first;
  }
  const QImage& put(const Key& key, QImage image) {
    if (images_.size() >= kCacheLimit) {
      // The key is read from the list, so the map entry has to go before the list node does.
      images_.erase(order_.front());
      order_.pop_front();
    }
    // Expects a key that find() has just missed; one already present would get a second list node
    // while the map kept its old picture.
    order_.push_back(key);
    return images_.emplace(key, std::make_pair(std::move(image), std::prev(order_.end()))).first->second.first;
  }
  std::size_t size() const { return images_.size(); }
  void clear() {
    images_.clear();
    order_.clear();
  }

 private:
  std::map<Key, std::pair<QImage, std::list<Key>::iterator>> images_;
  std::list<Key> order_;
};

Cache& cache() {
  static Cache c;
  return c;
}

std::size_t outlineHash(const QPainterPath& path) {
  std::size_t h = 1469598103934665603ull;
  for (int i = 0; i < path.elementCount(); ++i) {
    const auto e = path.elementAt(i);
    for (double v : {e.x, e.y, static_cast<double>(e.type)}) {
      // Coordinates are rounded to 1/64, so tiny rounding differences between equal outlines
      // seldom change the hash.
      h ^= std::hash<long long>()(std::llround(v * 64));
      h *= 1099511628211ull;
    }
  }
  return h | 1;  // 0 stands for rounded rectangles
}

int halves(double v) { return static_cast<int>(std::lround(v * 2)); }

// The colour a shadow is cached in: its alpha in steps of 1/64, so that a shadow whose opacity animates
// reuses a few pictures, each drawn without a constant opacity (which costs more than the picture).
QColor cachedColor(QColor color) {
  // Alpha 0.5 gives 32 steps and is stored as 128; full alpha gives 256 and is cut to 255.
  color.setAlpha(std::clamp(static_cast<int>(std::lround(color.alphaF() * 64)) * 4, 0, 255));
  return color;
}

}  // namespace

// The blur's deviation is half the radius, so 1.5 radii are three deviations. A radius of 4
// reaches 7. LayerCanvas uses the same figure for the repainted area.
double Shadows::reach(double radius) { return radius > 0 ? std::ceil(1.5 * radius) + 1 : 0; }

QImage Shadows::blurredAlpha(const QPainterPath& shape, QSize size, double radius) {
  QImage mask(size, QImage::Format_Alpha8);
  mask.fill(0);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(shape, QColor(0, 0, 0, 255));
  }
  // Without a blur the antialiased mask is the result.
  if (radius <= 0) return mask;
  const int w = size.width(), h = size.height();
  std::vector<float> data(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    // Read row by row through the scan line, because QImage may pad its rows beyond the width.
    const uchar* line = mask.constScanLine(y);
    for (int x = 0; x < w; ++x) data[static_cast<std::size_t>(y * w + x)] = line[x];
  }
  for (int box : boxSizes(radius / 2)) {
    // Box widths are odd, so the half-width is exact. The values stay floats through all the
    // passes and are rounded once at the end, so rounding errors do not build up.
    boxPass(data, w, h, (box - 1) / 2, true);
    boxPass(data, w, h, (box - 1) / 2, false);
  }
  for (int y = 0; y < h; ++y) {
    uchar* line = mask.scanLine(y);
    for (int x = 0; x < w; ++x)
      line[x] = static_cast<uchar>(std::clamp(std::lround(data[static_cast<std::size_t>(y * w + x)]), 0L, 255L));
  }
  return mask;
}

void Shadows::draw(QPainter& painter, const QPainterPath& shape, const QPointF& offset, double radius,
                   const QColor& color) {
  if (shape.isEmpty() || color.alpha() == 0) return;
  const double m = reach(radius);
  const QRectF box = shape.boundingRect();
  // The outline is hashed relative to its own top left corner, so a shape that only moves finds
  // its picture again.
  const Key key{static_cast<int>(std::ceil(box.width())), static_cast<int>(std::ceil(box.height())), 0,
                halves(radius), cachedColor(color).rgba(), outlineHash(shape.translated(-box.topLeft()))};
  const QImage* image = cache().find(key);
  if (!image) {
    // Leaves the blur's reach free on each side: a box 100 wide with radius 4 gets a picture 114
    // wide, with the shape starting at 7.
    const QSize size(key.width + 2 * static_cast<int>(m), key.height + 2 * static_cast<int>(m));
    image = &cache().put(key, colored(blurredAlpha(shape.translated(m - box.x(), m - box.y()), size, radius),
                                      cachedColor(color)));
  }
  painter.drawImage(QPointF(box.x() - m + offset.x(), box.y() - m + offset.y()), *image);
}

void Shadows::drawRounded(QPainter& painter, const QRectF& rect, double cornerRadius, const QPointF& offset,
                          double radius, const QColor& color) {
  if (rect.isEmpty() || color.alpha() == 0) return;
  const double corner = std::clamp(cornerRadius, 0.0, std::min(rect.width(), rect.height()) / 2);
  const int m = static_cast<int>(reach(radius));
  // Each corner piece reaches from the blur's outer edge past the corner's curve and the inner blur.
  const int piece = 2 * m + static_cast<int>(std::ceil(corner));
  const QRectF outer = rect.adjusted(-m, -m, m, m).translated(offset);
  // The corner pieces would overlap in a smaller rectangle. In the example above, a side under 31
  // takes the general path with a picture of its own.
  if (outer.width() < 2 * piece + 1 || outer.height() < 2 * piece + 1) {
    QPainterPath shape;
    shape.addRoundedRect(rect, corner, corner);
    draw(painter, shape, offset, radius, color);
    return;
  }
  const Key key{0, 0, halves(corner), halves(radius), cachedColor(color).rgba(), 0};
  const QImage* image = cache().find(key);
  const int side = 2 * piece + 1;
  if (!image) {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(m, m, side - 2 * m, side - 2 * m), corner, corner);
    image = &cache().put(key, colored(blurredAlpha(shape, QSize(side, side), radius), cachedColor(color)));
  }
  // A blur needs no smoothing: whole device pixels let the corners be copied and the sides stretched
  // without interpolation.
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QRectF device = painter.transform().mapRect(outer);
  // Edges can be snapped to pixels only while the painter just moves and scales; under a rotation
  // they would not run along the pixel grid.
  const bool aligned = painter.transform().type() <= QTransform::TxScale;
  // Rounded in device pixels and mapped back, since the pieces are drawn through the painter's
  // transform.
  const QRectF snapped = aligned ? painter.transform().inverted().mapRect(QRectF(device.toRect())) : outer;
  const double x0 = snapped.left(), y0 = snapped.top(), x1 = snapped.right(), y1 = snapped.bottom();
  const double xs[] = {x0, x0 + piece, x1 - piece, x1};
  const double ys[] = {y0, y0 + piece, y1 - piece, y1};
  // Splits the picture into a corner, a single middle pixel and a corner: 0, 22, 23 and 45 in the
  // example. Only that middle pixel is stretched along the sides, while the corners keep their
  // size.
  const int sx[] = {0, piece, piece + 1, side};
  const int sy[] = {0, piece, piece + 1, side};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      // The middle is the colour itself: filled, not stretched from one pixel, which costs far more.
      if (i == 1 && j == 1)
        painter.fillRect(QRectF(xs[1], ys[1], xs[2] - xs[1], ys[2] - ys[1]), cachedColor(color));
      else
        painter.drawImage(QRectF(xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]), *image,
                        QRectF(sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]));
  painter.restore();
}

std::size_t Shadows::cachedImages() { return cache().size(); }

void Shadows::clearCache() { cache().clear(); }

}  // namespace mosaro::layers
