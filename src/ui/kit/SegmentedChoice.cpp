/*
 * Lays out a track of segments and keeps them in step with the items, the selected index and the
 * pick handler. Changes to these reach the segments through refreshTaps(), which presents each
 * item and gives a tap action to unselected segments while a handler is set. A tap only reports
 * its index; the selection moves when the owner sets it. Segments and items must have equal counts
 * before refreshTaps() runs, because it reads both by the same index.
 */
#include "ui/kit/SegmentedChoice.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "ui/kit/Animation.h"
#include "ui/kit/Painting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/TextFit.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Typography.h"

namespace mosaro::kit {

constexpr double kTrackInset = 2;
constexpr double kSegmentHeight = 24;
constexpr double kSegmentInset = 10;
constexpr double kGlyphSize = 12;
constexpr double kGlyphGap = 7;

// One segment: a pressable item that reports its selected state.
class Segment : public Pressable {
 public:
  explicit Segment(QWidget* parent) : Pressable(parent), fill_(this, 120, 0) {}

  void present(const SegmentedChoiceBase::Item& item, bool selected, bool disabled) {
    // Relabels only on a real change, so a mere change of selection does not ask for a new layout.
    if (!(item == item_)) {
      item_ = item;
      updateGeometry();
      update();
    }
    setSelected(selected);
    // Selection moves the fill's target; painting uses the current value as opacity.
    fill_.setTarget(selected ? 1 : 0);
    disabled_ = disabled;
    // The segment just chosen keeps the keyboard focus that chose it.
    setFocusableWithoutTap(!disabled);
  }

  // Measures in semibold even when unselected, so the width stays the same when selection changes
  // the weight. A label 40.3 wide without a glyph gives 20 + 40.3 = 60.3, so 61.
  double naturalWidth() const {
    const QFontMetricsF metrics(kitFont(13, Weight::semibold));
    double w = 2 * kSegmentInset + metrics.horizontalAdvance(item_.label);
    if (item_.glyph) w += glyphWidth(*item_.glyph, kGlyphSize) + kGlyphGap;
    return std::ceil(w);
  }

  AccessibleFacts accessibleFacts() const override {
    AccessibleFacts facts = Pressable::accessibleFacts();
    facts.name = item_.label;
    // The selected segment has no action but is not disabled.
    facts.disabled = disabled_;
    facts.pressable = tappable();
    return facts;
  }

 protected:
  void paintContent(QPainter& painter, bool hovered, bool) override {
    const Palette& colors = Palette::current();
    const bool isSelected = selected().value_or(false);
    const double t = fill_.value();
    // Tests the fill's value rather than the selection, so a segment just deselected can still
    // show its fading fill.
    if (t > 0) {
      const QRectF box = QRectF(rect());
      const QColor fill = Theme::dark() ? colors[Role::keyCap] : colors[Role::surface];
      painter.setOpacity(t);
      if (!Theme::dark()) paintSoftShadow(painter, box, 6, QColor(0, 0, 0, 30), 2, 0.5);
      paintRoundedBox(painter, box, 6, fill);
      // Restores full opacity, or the label would fade along with the fill.
      painter.setOpacity(1);
    }
    const QColor ink = isSelected || hovered ? colors[Role::text] : colors[Role::textSecondary];
    const QFont font = kitFont(13, isSelected ? Weight::semibold : Weight::medium);
    const QFontMetricsF metrics(font);
    const double glyphW = item_.glyph ? glyphWidth(*item_.glyph, kGlyphSize) + kGlyphGap : 0;
    // In a segment 80 wide with a glyph 12 wide, 80 - 20 - 19 = 41 is left for the label.
    const QString shown =
        elided(metrics, item_.label, std::max(0.0, width() - 2 * kSegmentInset - glyphW), this);
    double x = (width() - glyphW - metrics.horizontalAdvance(shown)) / 2;
    if (item_.glyph) {
      paintGlyph(painter, *item_.glyph, QPointF(x, (height() - kGlyphSize) / 2), kGlyphSize, ink);
      x += glyphW;
    }
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QPointF(x, (height() - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent()), shown);
  }
  double focusRadius() const override { return 6; }

 private:
  SegmentedChoiceBase::Item item_;
  Tween fill_;
  // True while there is no pick handler. Kept apart from tappable(), which is also false for the
  // selected segment.
  bool disabled_ = false;
};

SegmentedChoiceBase::SegmentedChoiceBase(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentedChoiceBase::setSegmentItems(std::vector<Item> items) {
  if (items == items_) return;
  items_ = std::move(items);
  // Surplus segments go from the end, so the remaining ones keep their index.
  while (segments_.size() > items_.size()) {
    delete segments_.back();
    segments_.pop_back();
  }
  while (segments_.size() < items_.size()) {
    auto* segment = new Segment(this);
    // Needed because Qt keeps a child hidden when it is added to a parent already on screen.
    segment->show();
    segments_.push_back(segment);
  }
  refreshTaps();
  updateGeometry();
  relayout();
}

void SegmentedChoiceBase::setSelectedIndex(std::optional<std::size_t> index) {
  if (index == selected_) return;
  // An index past the last segment matches none, so nothing looks selected.
  selected_ = index;
  refreshTaps();
  relayout();
}

void SegmentedChoiceBase::setOnPick(std::function<void(std::size_t)> onPick) {
  const bool was = static_cast<bool>(onPick_);
  onPick_ = std::move(onPick);
  // The tap actions read `onPick_` when tapped, so swapping one handler for another needs no
  // refresh; only gaining or losing one does.
  if (was != static_cast<bool>(onPick_)) refreshTaps();
}

void SegmentedChoiceBase::setExpand(bool expand) {
  if (expand == expand_) return;
  expand_ = expand;
  setSizePolicy(expand ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
  updateGeometry();
  relayout();
}

QWidget* SegmentedChoiceBase::segmentAt(std::size_t index) const {
  return index < segments_.size() ? segments_[index] : nullptr;
}

void SegmentedChoiceBase::refreshTaps() {
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    // An empty selection compares unequal to every index.
    const bool isSelected = selected_ == i;
    const bool inert = isSelected || !onPick_;
    segments_[i]->present(items_[i], isSelected, !onPick_);
    if (inert) {
      segments_[i]->setOnTap({});
    } else {
      segments_[i]->setOnTap([this, i] {
        // Works on a copy, so the function stays alive while it runs even if it replaces the
        // handler through setOnPick().
        const auto callback = onPick_;
        if (callback) callback(i);
      });
    }
  }
}

QSize SegmentedChoiceBase::sizeHint() const {
  // Two segments of 61 and 70 give 4 + 131 = 135, at a height of 24 + 4 = 28.
  double width = 2 * kTrackInset;
  for (const Segment* segment : segments_) width += segment->naturalWidth();
  return {static_cast<int>(std::ceil(width)), static_cast<int>(kSegmentHeight + 2 * kTrackInset)};
}

QSize SegmentedChoiceBase::minimumSizeHint() const {
  // An expanding row may shrink down to its track insets; the labels are elided on the way.
  if (expand_) return {static_cast<int>(2 * kTrackInset), static_cast<int>(kSegmentHeight + 2 * kTrackInset)};
  return sizeHint();
}

void SegmentedChoiceBase::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintRoundedBox(painter, QRectF(rect()), 8, Palette::current()[Role::track]);
}

void SegmentedChoiceBase::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void SegmentedChoiceBase::relayout() {
  // Also keeps the equal share below from dividing by zero.
  if (segments_.empty()) return;
  // A track narrower than its two insets yields zero-width segments rather than negative ones.
  const double inner = std::max(0.0, width() - 2 * kTrackInset);
  std::vector<double> widths;
  if (expand_) {
    widths.assign(segments_.size(), inner / static_cast<double>(segments_.size()));
  } else {
    for (const Segment* segment : segments_) widths.push_back(segment->naturalWidth());
  }
  double x = kTrackInset;
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    // Rounds both edges instead of the width, so neighbours meet exactly and rounding errors do
    // not add up. Three equal segments in a track 104 wide have edges at 2, 35, 69 and 102, so
    // widths of 33, 34 and 33.
    const int left = static_cast<int>(std::round(x));
    const int right = static_cast<int>(std::round(x + widths[i]));
    segments_[i]->setGeometry(left, static_cast<int>(kTrackInset), right - left, static_cast<int>(kSegmentHeight));
    x += widths[i];
  }
}

}  // namespace mosaro::kit
