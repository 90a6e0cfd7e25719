/*
 * Shows presets as a row of miniatures that scrolls sideways, and lets the user select one or drag
 * it to another place. Each sync enters through PresetStrip::setContent, which reuses the items by
 * preset id and hands the new order to the row, then has the list correct its offset and fades.
 * Mouse events arrive at an item, which turns a long enough press and move into beginDrag, dragTo
 * and drop on the row. The row keeps the drag state and moves widgets only for show: a drop is
 * reported through a callback, and the stored order changes with the next setItems.
 */
#include "ui/editor/PresetStrip.h"

#include <QApplication>
#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "model/Layout.h"
#include "ui/kit/Glyph.h"
#include "ui/kit/Painting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PresetDrawing.h"
#include "ui/kit/TextFit.h"
#include "ui/kit/TextLabel.h"
#include "ui/kit/Typography.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui {

using kit::Palette;
using kit::Role;

namespace {

// The picture of a dragged item, drawn as it is, without a shadow.
class DragPicture : public QWidget {
 public:
  // The widget takes the picture's size in points, not pixels: a grab made at a ratio of 2 holds
  // 264 by 144 pixels and still gives a widget of 132 by 72.
  DragPicture(QPixmap picture, QWidget* parent) : QWidget(parent), picture_(std::move(picture)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(picture_.deviceIndependentSize().toSize());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
  }

 private:
  QPixmap picture_;
};

// The distance from one item's left edge to the next: 132 + 6 = 138.
constexpr int kStep = StripItem::kWidth + StripRow::kSpacing;


}  // namespace

// The strip's edges fading into the page: from the page's colour at the edge to clear at `fraction`
// of the width in, on the sides that are set.
class StripFades : public QWidget {
 public:
  explicit StripFades(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

  // Runs on many scroll and layout passes, so it asks for a repaint only when a value differs.
  void set(bool left, bool right, double fraction) {
    if (left == left_ && right == right_ && fraction == fraction_) return;
    left_ = left;
    right_ = right;
    fraction_ = fraction;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!left_ && !right_) return;
    QPainter painter(this);
    // The colour is read at each paint, so the fades follow a change of palette at the next
    // repaint. With a fraction of 0.1 the middle from 0.1 to 0.9 is clear, and a side that is not
    // set is clear up to its edge.
    const QColor page = Palette::current()[Role::background];
    const QColor clear = kit::withOpacity(page, 0);
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, left_ ? page : clear);
    gradient.setColorAt(fraction_, clear);
    gradient.setColorAt(1 - fraction_, clear);
    gradient.setColorAt(1, right_ ? page : clear);
    painter.fillRect(rect(), gradient);
  }

 private:
  bool left_ = false;
  bool right_ = false;
  double fraction_ = 0;
};

// Keeps the area's proportions at a height of 40: 1440 by 900 gives 64, while 3440 by 1000 would
// give 137.6 and is held at 116. A height that is zero, negative or not a number, or an infinite
// size, gets the width of a 1440 by 875 area, about 65.8. The negated comparison is what catches a
// height that is not a number.
double thumbnailWidth(double areaWidth, double areaHeight) {
  if (!(areaHeight > 0) || !std::isfinite(areaWidth) || !std::isfinite(areaHeight)) return 40.0 * 1440 / 875;
  return std::clamp(areaWidth * 40 / areaHeight, 40.0, 116.0);
}

// --- StripItem ---

StripItem::StripItem(kit::KitData* data, std::string presetId, StripRow* row)
    : kit::Pressable(row), presetId_(std::move(presetId)), row_(row) {
  setFixedSize(kWidth, kHeight);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 6, 6, 6);
  column->setSpacing(6);
  drawing_ = new kit::PresetDrawing(data, Layout("", nullptr), 40, true, this);
  drawing_->setFixedHeight(40);
  // Presses go to the item itself: the item hides its picture while dragged, and Qt drops the moves and
  // the release of a press whose widget went hidden, which left the drag hanging in mid-strip.
  drawing_->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(drawing_, 0, Qt::AlignHCenter);
  name_ = new kit::TextLabel({}, {11}, Role::text, this);
  name_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  // The name's own width is ignored, so a long name gets the 120 points between the margins and no
  // more. The widest thumbnail, 116, fits there too.
  name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  column->addWidget(name_);
}

// Used for new and kept items alike, so it sets every part that depends on the preset or the
// selection. A kept item must not go on showing an old name or running an old tap.
void StripItem::setContent(const Layout& preset, double thumbnailWidth, bool selected, Tap onTap) {
  drawing_->setLayout(preset);
  drawing_->setFixedWidth(static_cast<int>(std::round(thumbnailWidth)));
  name_->setText(q(preset.name));
  name_->setStyle({11, selected ? kit::Weight::semibold : kit::Weight::regular});
  setAccessibleLabel(q(preset.name));
  setSelected(selected);
  setOnTap(std::move(onTap));
}

QString StripItem::name() const { return name_->text(); }

kit::AccessibleFacts StripItem::accessibleFacts() const {
  kit::AccessibleFacts facts = kit::Pressable::accessibleFacts();
  facts.role = QAccessible::Button;
  return facts;
}

// Hides the contents but leaves the item itself visible, because it still holds the mouse press
// that drives the drag. The row moves this empty item to mark the drop place.
void StripItem::setGhost(bool ghost) {
  if (ghost_ == ghost) return;
  ghost_ = ghost;
  drawing_->setVisible(!ghost);
  name_->setVisible(!ghost);
  update();
}

void StripItem::paintContent(QPainter& painter, bool hovered, bool) {
  if (ghost_) return;
  const Palette& colors = Palette::current();
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  if (isSelectedItem()) {
    kit::paintRoundedBox(painter, box, 10, colors[Role::surface], colors[Role::accent], 2);
  } else if (hovered) {
    kit::paintRoundedBox(painter, box, 10, kit::withOpacity(colors[Role::text], 0.04));
  }
}

// The press point is kept in the item's own coordinates; it serves both as the start of the
// distance check and as the point where the picture is held.
void StripItem::mousePressEvent(QMouseEvent* event) {
  dragging_ = false;
  pressAt_ = event->position().toPoint();
  kit::Pressable::mousePressEvent(event);
}

void StripItem::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed()) {
    kit::Pressable::mouseMoveEvent(event);
    return;
  }
  event->accept();
  const QPoint at = event->position().toPoint();
  if (!dragging_) {
    // A short move stays a click: until the platform's distance is reached, nothing is marked as
    // dragging and the release goes the normal way.
    if ((at - pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
    dragging_ = true;
    // The drag starts from the press point, not from where the pointer is now, so the picture
    // hangs from the spot that was grabbed. The dragTo below then catches up with the distance
    // already moved.
    row_->beginDrag(this, mapTo(row_, pressAt_));
  }
  // The item changes its position in the row as the drop place changes, so each point is mapped to
  // the row anew. The row is asked first because cancelDrag can end a drag while the button is
  // still down.
  if (row_->dragging()) row_->dragTo(mapTo(row_, at));
}

void StripItem::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_) {
    kit::Pressable::mouseReleaseEvent(event);
    return;
  }
  dragging_ = false;
  // The press ends without a tap: a release outside the item does that.
  QMouseEvent outside(QEvent::MouseButtonRelease, QPointF(-1, -1), QPointF(-1, -1), event->button(), event->buttons(),
                      event->modifiers());
  kit::Pressable::mouseReleaseEvent(&outside);
  event->accept();
  // Comes last, when the press has been cleared, because the drop callback may rebuild the row.
  // Should this item be dropped from the row there, it is deleted on a later turn and not inside
  // its own event handler.
  if (row_->dragging()) row_->drop();
}

// --- StripRow ---

StripRow::StripRow(QWidget* parent) : QWidget(parent) {}

// Removed items are hidden at once and deleted later, so one of them may still be running an event
// handler. cancelDrag places the old items_ once more, which works because they all still exist at
// that point.
void StripRow::setItems(std::vector<StripItem*> items) {
  const std::unordered_set<StripItem*> kept(items.begin(), items.end());
  for (StripItem* old : items_) {
    if (kept.contains(old)) continue;
    if (old == dragged_) cancelDrag();
    old->hide();
    old->deleteLater();
  }
  items_ = std::move(items);
  for (StripItem* item : items_) item->show();
  // A drag that goes on may now have fewer places. The dragged item is among the new ones here, so
  // the list is not empty and the subtraction cannot wrap.
  if (dragged_) to_ = std::min(to_, items_.size() - 1);
  place();
}

// Counts the spacing after the last item as well: three items give 414, not 408. The drag needs
// these 6 extra points to get past the last place, see dragTo.
QSize StripRow::sizeHint() const { return {static_cast<int>(items_.size()) * kStep, StripItem::kHeight}; }

// Lays the items out with the dragged one taken out and put back at to_, leaving items_ in its old
// order. With a, b, c and a dragged to place 2, b goes to 0, c to 138 and a to 276. The picture is
// raised last so that it stays above items added meanwhile.
void StripRow::place() {
  std::vector<StripItem*> order;
  for (StripItem* item : items_) {
    if (item != dragged_) order.push_back(item);
  }
  if (dragged_) order.insert(order.begin() + static_cast<std::ptrdiff_t>(std::min(to_, order.size())), dragged_);
  for (std::size_t i = 0; i < order.size(); ++i) order[i]->move(static_cast<int>(i) * kStep, 0);
  resize(sizeHint());
  if (picture_) picture_->raise();
}

std::optional<std::size_t> StripRow::dropPlace() const {
  if (!dragged_) return std::nullopt;
  return to_;
}

// An item the row does not hold is ignored. The drop place starts at the item's own index, so a
// drag that crosses nothing reports the place it came from.
void StripRow::beginDrag(StripItem* item, QPoint pointer) {
  const auto found = std::find(items_.begin(), items_.end(), item);
  if (found == items_.end()) return;
  cancelDrag();
  dragged_ = item;
  to_ = static_cast<std::size_t>(found - items_.begin());
  // The picture must be taken before setGhost, which empties the item.
  picture_ = new DragPicture(item->grab(), this);
  picture_->move(item->pos());
  picture_->show();
  grabOffset_ = pointer.x() - item->x();
  item->setGhost(true);
  place();
}

// Moves the picture along the row only; the vertical pointer position has no effect.
void StripRow::dragTo(QPoint pointer) {
  if (!dragged_ || !picture_) return;
  const int left = std::clamp(pointer.x() - grabOffset_, 0, std::max(0, width() - StripItem::kWidth));
  picture_->move(left, 0);
  // The drop place: how many of the other items have their centre left of the picture's centre.
  const double centre = left + StripItem::kWidth / 2.0;
  std::size_t place = 0;
  for (StripItem* item : items_) {
    // Compares with the items where they stand now, the empty place included. With three items and
    // the first dragged, the second has its centre at 204, so the picture's left edge must pass
    // 138. To reach the last place it must pass 276, which the clamp allows up to 414 - 132 = 282.
    if (item != dragged_ && item->x() + StripItem::kWidth / 2.0 < centre) ++place;
  }
  if (place != to_) {
    to_ = place;
    this->place();
  }
}

void StripRow::drop() {
  if (!dragged_) return;
  // The id, the shown ids and the place are copied before cancelDrag clears the drag. The items
  // then stand in their old order until the callback's owner sends a new one. For a, b, c with a
  // dropped last, the callback gets a, the three ids in that order, and 2.
  const std::string dragged = dragged_->presetId();
  std::vector<std::string> shown;
  for (StripItem* item : items_) shown.push_back(item->presetId());
  const std::size_t to = to_;
  cancelDrag();
  if (onDropped_) {
    // Called through a copy, since the callback may lead to setContent, which replaces onDropped_
    // while it would still be running.
    const Dropped callback = onDropped_;
    callback(dragged, shown, to);
  }
}

// Also works without a drag, where it just places the items again. The drag fields are cleared
// before place, so the item returns to its index in items_.
void StripRow::cancelDrag() {
  if (dragged_) dragged_->setGhost(false);
  dragged_ = nullptr;
  if (picture_) {
    picture_->hide();
    picture_->deleteLater();
    picture_ = nullptr;
  }
  place();
}

// --- StripList ---

StripList::StripList(QWidget* parent) : QWidget(parent) {
  row_ = new StripRow(this);
  fades_ = new StripFades(this);
  // The fades are a sibling of the row and must stay above it to cover its ends.
  fades_->raise();
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(StripItem::kHeight);
}

// Ten items make a row of 1380; in a list 800 wide the largest offset is 580. A row that fits
// gives 0.
int StripList::maxOffset() const { return std::max(0, row_->width() - width()); }

void StripList::scrollTo(int offset) {
  offset_ = std::clamp(offset, 0, maxOffset());
  row_->move(-offset_, 0);
  measureFades();
}

// Before the first layout nothing is remembered, so the caller has to ask again once the list has
// a width.
void StripList::reveal(const QWidget* item) {
  if (!item || width() <= 0) return;
  revealed_ = item;
  revealedFrom_ = offset_;
  scrollToRevealed();
}

// Scrolls as little as needed, starting from the offset before the reveal and not from the present
// one. An item at 552 in a list 400 wide, revealed from 0, gives 552 + 132 - 400 = 284; when the
// list grows to 600 the result is 84. A deleted item reads as null and leaves the offset alone.
void StripList::scrollToRevealed() {
  const QWidget* item = revealed_.data();
  if (!item || width() <= 0) return;
  int offset = std::clamp(revealedFrom_, 0, maxOffset());
  if (item->x() < offset) {
    offset = item->x();
  } else if (item->x() + item->width() > offset + width()) {
    offset = item->x() + item->width() - width();
  }
  scrollTo(offset);
}

// A list 400 wide gives 0.08. Below 64 the share stays at 0.5, so that the two fades meet in the
// middle and do not overlap.
double StripList::fadeFraction() const {
  if (width() <= 0) return 0;
  return std::clamp(kFade / width(), 0.0, 0.5);
}

// Corrects the offset first, because the row may have become shorter since the last call. A side
// fades once more than one point lies hidden beyond it.
std::pair<bool, bool> StripList::measureFades() {
  // Not laid out yet: the fades stay as they are until the next layout.
  if (width() <= 0) return {fadeLeft_, fadeRight_};
  offset_ = std::clamp(offset_, 0, maxOffset());
  row_->move(-offset_, 0);
  const bool left = offset_ > 1;
  const bool right = offset_ < maxOffset() - 1;
  if (left != fadeLeft_ || right != fadeRight_) {
    fadeLeft_ = left;
    fadeRight_ = right;
    applyMask();
  }
  return {fadeLeft_, fadeRight_};
}

void StripList::applyMask() {
  fades_->set(fadeLeft_, fadeRight_, fadeFraction());
}

void StripList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fades_->setGeometry(rect());
  scrollToRevealed();
  measureFades();
  // measureFades passes the fades on only when a side changes, but a new width changes the
  // fraction too, so visible fades are set again here.
  if (fadeLeft_ || fadeRight_) applyMask();
}

void StripList::wheelEvent(QWheelEvent* event) {
  const QPoint pixels = event->pixelDelta();
  const QPoint angle = event->angleDelta();
  int delta = 0;
  if (!pixels.isNull()) {
    // Sideways movement goes first, and a plain vertical wheel scrolls the list as well. Without
    // pixel values half the angle is used: one notch of 120 moves 60 points.
    delta = pixels.x() != 0 ? pixels.x() : pixels.y();
  } else {
    delta = (angle.x() != 0 ? angle.x() : angle.y()) / 2;
  }
  // A list with nothing to scroll leaves the event to its parent.
  if (delta == 0 || maxOffset() == 0) {
    event->ignore();
    return;
  }
  revealed_ = nullptr;  // the user's own scrolling stands
  scrollTo(offset_ - delta);
  event->accept();
}

// --- NewPresetTile ---

NewPresetTile::NewPresetTile(QWidget* parent) : kit::Pressable(parent) { setFixedSize(64, 72); }

void NewPresetTile::setLabel(const QString& label) {
  if (label == label_) return;
  label_ = label;
  setAccessibleLabel(label);
  update();
}

void NewPresetTile::paintContent(QPainter& painter, bool hovered, bool) {
  const Palette& colors = Palette::current();
  painter.setOpacity(tappable() ? 1.0 : 0.45);
  QColor fill = colors[Role::accentSoft];
  if (hovered) fill = kit::blend(fill, colors[Role::accent], 0.08);
  kit::paintRoundedBox(painter, QRectF(rect()), 10, fill, kit::withOpacity(colors[Role::accent], 0.35), 1);
  const QFont font = kit::kitFont(11, kit::Weight::semibold);
  const QFontMetricsF metrics(font);
  const double block = 16 + 6 + metrics.height();
  // Glyph, gap and text line are centred as one block; the text starts 16 + 6 = 22 below its top.
  const double top = (height() - block) / 2;
  kit::paintGlyph(painter, kit::Glyph::plus, QPointF((width() - kit::glyphWidth(kit::Glyph::plus, 16)) / 2, top), 16,
                  colors[Role::accent]);
  painter.setFont(font);
  painter.setPen(colors[Role::accentText]);
  const QRectF textBox(2, top + 22, width() - 4, metrics.height());
  painter.drawText(textBox, Qt::AlignHCenter | Qt::AlignVCenter, kit::elided(metrics, label_, textBox.width(), this));
}

// --- PresetStrip ---

PresetStrip::PresetStrip(kit::KitData* data, QWidget* parent) : QWidget(parent), data_(data) {
  setObjectName(QStringLiteral("PresetStrip"));
  setFixedHeight(kHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 6, 12, 6);
  row->setSpacing(0);
  list_ = new StripList(this);
  // The list takes all the spare width and the tile stands outside it, so the tile stays in view
  // while the presets scroll.
  row->addWidget(list_, 1, Qt::AlignVCenter);
  row->addSpacing(10);
  newTile_ = new NewPresetTile(this);
  row->addWidget(newTile_, 0, Qt::AlignVCenter);
}

StripItem* PresetStrip::item(const std::string& presetId) const {
  for (StripItem* item : list_->row()->items()) {
    if (item->presetId() == presetId) return item;
  }
  return nullptr;
}

// Every entry's preset must be non-null. Items whose id is no longer shown are dropped by
// setItems, and an empty onSelect gives the items an empty tap.
void PresetStrip::setContent(const std::vector<Entry>& shown, const std::optional<std::string>& selected,
                             std::function<void(const std::string&)> onSelect, StripRow::Dropped onDropped,
                             kit::Pressable::Tap onAdd) {
  StripRow* row = list_->row();
  // Found by id in one pass: a thousand presets looked up one by one took a million comparisons.
  std::unordered_map<std::string_view, StripItem*> made;
  made.reserve(row->items().size());
  for (StripItem* item : row->items()) made.emplace(item->presetId(), item);
  std::vector<StripItem*> items;
  items.reserve(shown.size());
  for (const Entry& entry : shown) {
    const std::string& id = entry.preset->id;
    const auto found = made.find(id);
    StripItem* item = found != made.end() ? found->second : nullptr;
    if (!item) item = new StripItem(data_, id, row);
    item->setContent(*entry.preset, entry.thumbnailWidth, selected == id,
                     onSelect ? kit::Pressable::Tap([onSelect, id] { onSelect(id); }) : kit::Pressable::Tap());
    items.push_back(item);
  }
  row->setItems(std::move(items));
  row->setOnDropped(std::move(onDropped));
  newTile_->setOnTap(std::move(onAdd));
  list_->measureFades();
  // Scrolls only when the selection changed, so repeated syncs do not undo the user's scrolling.
  // While the list has no width the selection is not noted, and the next sync tries again.
  if (selected != revealed_ && list_->width() > 0) {
    revealed_ = selected;
    if (selected) list_->reveal(item(*selected));
  }
}

}  // namespace mosaro::ui
