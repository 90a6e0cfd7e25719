/*
 * Draws a preset as a miniature from a private, trimmed copy of its layout tree. The setters
 * refresh that copy and the icon faces read from it, then ask for a repaint. Painting works out
 * the tiles anew from the copy and the current width, so a resize needs no stored geometry
 * updated. Faces are looked up by bundle while painting, so a change of tree, data or compactness
 * has to go through readFaces() first.
 */
#include "ui/kit/PresetDrawing.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "model/Layout.h"
#include "model/LayoutSolver.h"
#include "ui/kit/KitData.h"
#include "ui/kit/Painting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/Theme.h"

namespace mosaro::kit {
namespace {

struct Metrics {
  double inset;
  double gap;
  double frameRadius;
  double tileRadius;
};

Metrics metricsFor(bool compact) { return compact ? Metrics{2, 2, 4, 2} : Metrics{4, 3, 9, 5}; }

// What a miniature needs of a tree: ids, weights, axes and each zone's first application.
NodePtr drawingCopy(const LayoutNode& node, int depth = 0) {
  if (const ZoneNode* zone = node.asZone()) {
    ZoneFields fields;
    fields.id = zone->id;
    fields.weight = zone->weight;
    // The first application is enough for the tint, the icon and sameFirstApp(), so the rest of
    // the list is left out.
    if (!zone->apps.empty()) fields.apps = {zone->apps.front()};
    return ZoneNode::make(std::move(fields));
  }
  const SplitNode* split = node.asSplit();
  std::vector<NodePtr> children;
  // Stops the recursion on very deep trees: a split at kMaxDepth is copied without its children.
  if (depth < LayoutNode::kMaxDepth) {
    for (const NodePtr& child : split->children) {
      if (child) children.push_back(drawingCopy(*child, depth + 1));
    }
  }
  // The ids must survive the copy, since tiles() finds each zone's rectangle by its id.
  return SplitNode::make(split->axis, std::move(children), split->id, split->weight);
}

// Compared in place: a copy of each zone's first application for every miniature at every sync of a
// thousand presets took a quarter of the editor's time.
bool sameFirstApp(const ZoneNode& a, const ZoneNode& b) {
  // Two empty zones draw alike; an empty one and a filled one do not. This also keeps front() off
  // an empty list.
  if (a.apps.empty() || b.apps.empty()) return a.apps.empty() == b.apps.empty();
  return a.apps.front() == b.apps.front();
}

// Whether the preset's tree `a` draws as the copy `b`.
bool sameTree(const LayoutNode* a, const LayoutNode* b) {
  if (a == nullptr || b == nullptr) return a == b;
  // Kinds are compared first, so the asZone() and asSplit() results for b below match those for a.
  if (a->kind() != b->kind() || a->id != b->id || !(a->weight == b->weight)) return false;
  if (const ZoneNode* zone = a->asZone()) return sameFirstApp(*zone, *b->asZone());
  const SplitNode* sa = a->asSplit();
  const SplitNode* sb = b->asSplit();
  // Equal child counts let the loop index both lists with one counter.
  if (sa->axis != sb->axis || sa->children.size() != sb->children.size()) return false;
  for (std::size_t i = 0; i < sa->children.size(); ++i) {
    if (!sameTree(sa->children[i].get(), sb->children[i].get())) return false;
  }
  return true;
}

// Appends zones depth first in child order, which becomes the order of the tiles and of their
// painting.
void collectZones(const LayoutNode& node, std::vector<const ZoneNode*>& zones) {
  if (const ZoneNode* zone = node.asZone()) {
    zones.push_back(zone);
    return;
  }
  for (const NodePtr& child : node.asSplit()->children) {
    if (child) collectZones(*child, zones);
  }
}

// Also turns away NaN and infinity, which a plain comparison with 0 would not fully catch.
bool usable(double v) { return std::isfinite(v) && v > 0; }

}  // namespace

Bounds layoutScreenArea(KitData& data, const Layout& layout) {
  const std::optional<ScreenInfo> screen = data.screenForLayout(layout);
  // Becomes true only when a screen was found, so the size test below can dereference the
  // optional.
  bool suits = false;
  if (screen) {
    switch (layout.display) {
      case DisplayTarget::main:
        suits = true;
        break;
      case DisplayTarget::builtin:
        suits = screen->builtin;
        break;
      case DisplayTarget::external:
        suits = !screen->builtin;
        break;
    }
  }
  // A visible area without a usable size would make every miniature divide by nothing.
  if (suits && usable(screen->visible.w) && usable(screen->visible.h)) {
    return Bounds(0, 0, screen->visible.w, screen->visible.h);
  }
  if (layout.display == DisplayTarget::external) return Bounds(0, 0, 3440, 1415);
  return Bounds(0, 0, 1440, 875);
}

PresetDrawing::PresetDrawing(KitData* data, const Layout& layout, double height, bool compact, QWidget* parent)
    : QWidget(parent), data_(data), height_(height), compact_(compact) {
  // The width stretches with the parent layout while the height stays at the one sizeHint()
  // reports.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setLayout(layout);
}

void PresetDrawing::setLayout(const Layout& layout) {
  // An equal tree keeps the copy and its faces, so frequent syncs cost only the comparison.
  if (layout.root && tree_ && sameTree(layout.root.get(), tree_.get())) return;
  tree_ = layout.root ? drawingCopy(*layout.root) : nullptr;
  readFaces();
  update();
}

void PresetDrawing::setDrawingHeight(double height) {
  if (height == height_) return;
  height_ = height;
  // The height feeds sizeHint(), so the parent layout has to be told as well as the painting.
  updateGeometry();
  update();
}

void PresetDrawing::setCompact(bool compact) {
  if (compact == compact_) return;
  compact_ = compact;
  // Compact drawings hold no faces, so leaving compact mode has to load them and entering it drops
  // them.
  readFaces();
  update();
}

void PresetDrawing::setData(KitData* data) {
  if (data == data_) return;
  data_ = data;
  readFaces();
  update();
}

void PresetDrawing::readFaces() {
  faces_.clear();
  if (compact_ || data_ == nullptr || !tree_) return;
  std::vector<const ZoneNode*> zones;
  collectZones(*tree_, zones);
  for (const ZoneNode* zone : zones) {
    // Zones sharing a first application share one face, so it is fetched once per bundle.
    if (zone->apps.empty() || faces_.contains(zone->apps.front())) continue;
    faces_.emplace(zone->apps.front(), appIconFace(*data_, zone->apps.front()));
  }
}

QColor PresetDrawing::tileColor(const std::string& bundle) {
  if (bundle.empty()) return Palette::current()[Role::sunken];
  return appTint(bundle, Theme::dark());
}

std::vector<PresetDrawing::Tile> PresetDrawing::tiles(double width) const {
  std::vector<Tile> result;
  const Metrics m = metricsFor(compact_);
  const double innerW = width - 2 * m.inset;
  const double innerH = height_ - 2 * m.inset;
  if (!tree_ || !usable(innerW) || !usable(innerH)) return result;
  // The tree is solved in a space starting at 0, 0 inside the frame; the inset is added to each
  // tile afterwards. At a height of 100, not compact, the inner height is 92.
  const OrderedMap<Bounds> rects = nodeRects(*tree_, Bounds(0, 0, innerW, innerH), m.gap);
  std::vector<const ZoneNode*> zones;
  collectZones(*tree_, zones);
  for (const ZoneNode* zone : zones) {
    const Bounds* rect = rects.find(zone->id);
    if (rect == nullptr) continue;
    Tile tile;
    tile.rect = QRectF(rect->x + m.inset, rect->y + m.inset, rect->w, rect->h);
    if (!zone->apps.empty()) tile.bundle = zone->apps.front();
    if (!compact_ && !tile.bundle.empty() && rect->w >= 16 && rect->h >= 16) {
      // About a third of the shorter side, held between 14 and 28: a side of 50 gives 16, 30 gives
      // 14 and 100 gives 28. At the smallest tile allowed, 16, the icon still leaves 1 on each
      // side.
      const double size = std::clamp(std::min(rect->w, rect->h) * 0.32, 14.0, 28.0);
      tile.icon = QRectF(tile.rect.center().x() - size / 2, tile.rect.center().y() - size / 2, size, size);
    }
    result.push_back(std::move(tile));
  }
  return result;
}

QSize PresetDrawing::sizeHint() const {
  const int h = static_cast<int>(std::ceil(height_));
  // Suggests the proportions of the 1440 x 875 fallback screen, whatever the preset's target: a
  // height of 175 gives a width of 288.
  return {static_cast<int>(std::ceil(height_ * 1440 / 875)), h};
}

void PresetDrawing::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Metrics m = metricsFor(compact_);
  const Palette& colors = Palette::current();
  // The frame stops at height_ even when the widget is given more room.
  const QRectF frame(0, 0, width(), std::min<double>(height_, height()));
  paintRoundedBox(painter, frame, m.frameRadius, colors[Role::bezel]);
  for (const Tile& tile : tiles(width())) {
    paintRoundedBox(painter, tile.rect, m.tileRadius, tileColor(tile.bundle));
    if (!tile.icon) continue;
    const auto face = faces_.find(tile.bundle);
    // A bundle without a stored face keeps its plain tinted tile.
    if (face != faces_.end()) paintAppIcon(painter, *tile.icon, face->second, devicePixelRatioF());
  }
}

}  // namespace mosaro::kit
