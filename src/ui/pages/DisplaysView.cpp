/*
 * Shows the displays as a row of pictures and lets the user change resolution, refresh rate and
 * how the built-in display behaves. State is read from the controller: sync() picks one or two
 * columns, turns the controller's data into ScreenItem values for the picture, then refreshes the
 * built-in section and the monitor blocks. Choices travel back through guarded callbacks that call
 * the controller's setters. Widgets are reused from one sync to the next and refilled; optional
 * rows are made when first needed and their pointers cleared when they are left out. A menu
 * carries text keys instead of modes, so the mode is looked up again when the choice arrives.
 */
#include "ui/pages/DisplaysView.h"

#include <QBoxLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "controller/MosaroController.h"
#include "model/HotkeyMap.h"
#include "strings/CurrentTexts.h"
#include "ui/kit/Badges.h"
#include "ui/kit/ChoiceMenu.h"
#include "ui/kit/GlyphIcon.h"
#include "ui/kit/Painting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SettingsRow.h"
#include "ui/kit/TextFit.h"
#include "ui/kit/TextLabel.h"
#include "ui/kit/ToggleSwitch.h"
#include "ui/kit/Typography.h"
#include "ui/pages/SettingsView.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui {

using kit::Palette;
using kit::Role;

namespace {

// These lengths are in row units, before ScreensPicture::scale() shrinks the row. The card padding
// is the exception: it is applied outside that scale.
constexpr double kWidest = 360;
// Lower bound for a picture before the 0.6 factor for disconnected displays, so one of those can
// be as narrow as 66.
constexpr double kNarrowest = 110;
constexpr double kItemGap = 28;
constexpr double kCardPadding = 20;
constexpr double kNameHeight = 18;
constexpr double kCaptionHeight = 16;

// Height over width of a size; 16:10 when a side is not a positive number.
double heightOver(double width, double height) {
  // The comparisons are negated so that NaN is caught too: NaN > 0 is false. The fallback is
  // 0.625, so a picture 360 wide becomes 225 high.
  if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return 1 / 1.6;
  return height / width;
}

// std::llround has no specified result for NaN or infinity, so those become 0 first.
long long rounded(double value) { return std::isfinite(value) ? std::llround(value) : 0; }

}  // namespace

// Both sides are rounded to whole numbers, so 1512.5 by 982 reads "1513 × 982".
std::string sizeText(double width, double height) {
  return std::to_string(rounded(width)) + " × " + std::to_string(rounded(height));
}

// Identifies a size in the resolution menu. More pixels than points across adds "hi": w 1440, h
// 900 and pw 2880 give "1440×900hi", while pw 1440 gives "1440×900". The refresh rate is left out,
// so modes that differ only in rate share a key.
std::string modeSizeKey(const DisplayMode& mode) {
  return std::to_string(mode.w) + "×" + std::to_string(mode.h) + (mode.pw > mode.w ? "hi" : "");
}

// Builds the row in three runs: connected screens, the switched-off built-in display, then
// disconnected displays. ScreensPicture relies on the disconnected ones coming last, because it
// draws a single divider before the first of them.
std::vector<ScreenItem> screenItems(const MosaroController& controller) {
  const Texts& t = texts();
  std::vector<ScreenInfo> connected = controller.screens;
  // The main screen ranks first even when it is the built-in one; other external screens follow,
  // and a built-in screen that is not main comes last.
  auto rank = [](const ScreenInfo& screen) { return screen.main ? 0 : !screen.builtin ? 1 : 2; };
  // A stable sort keeps the controller's order among screens of equal rank. It works on a copy, so
  // the controller's list stays as it was.
  std::stable_sort(connected.begin(), connected.end(),
                   [&](const ScreenInfo& a, const ScreenInfo& b) { return rank(a) < rank(b); });
  const KnownDisplay* knownBuiltIn = nullptr;
  // The first remembered built-in display wins. The pointer refers into the controller's config,
  // which must not change while this function runs.
  for (const auto& [uuid, display] : controller.config.knownDisplays) {
    if (display.builtin) {
      knownBuiltIn = &display;
      break;
    }
  }
  const auto disconnected = controller.disconnectedDisplays();
  const bool builtInOff = controller.displayStatus.builtinDisabled;
  // With no remembered built-in display a 1440 by 900 shape is assumed for the picture; its
  // caption is then left empty so that the assumed size is not shown as a fact.
  const double offWidth = knownBuiltIn ? knownBuiltIn->w : 1440;
  const double offHeight = knownBuiltIn ? knownBuiltIn->h : 900;

  // Starting at 1 keeps the division in pictureWidth away from zero when every width is zero,
  // negative or not finite.
  double widest = 1;
  auto widen = [&](double width) {
    if (std::isfinite(width)) widest = std::max(widest, width);
  };
  for (const ScreenInfo& screen : connected) widen(screen.frame.w);
  for (const auto& [uuid, display] : disconnected) widen(display.w);
  if (builtInOff) widen(offWidth);
  // A lone screen gets no main mark, since there is nothing to tell it apart from.
  const bool framesMain = connected.size() > 1 || builtInOff || !disconnected.empty();
  // Widths are relative to the widest display of all three runs. With a widest of 2560, a 2560
  // screen gets 360 and a 1440 one gets 202.5; a 640 one would get 90 and is raised to 110.
  auto pictureWidth = [&](double width) {
    const double scaled = std::isfinite(width) ? width / widest * kWidest : 0;
    return std::clamp(scaled, kNarrowest, kWidest);
  };

  std::vector<ScreenItem> items;
  for (const ScreenInfo& screen : connected) {
    ScreenItem item;
    item.width = pictureWidth(screen.frame.w);
    // The height comes from the clamped width, so a picture raised to the minimum width still
    // keeps the screen's proportions.
    item.height = item.width * heightOver(screen.frame.w, screen.frame.h);
    item.main = framesMain && screen.main;
    item.name = screen.name;
    const std::optional<DisplayMode> mode = controller.currentMode(screen);
    // The mode's size is preferred; the frame's size stands in when the controller has no current
    // mode for the screen.
    item.caption = mode ? sizeText(static_cast<double>(mode->w), static_cast<double>(mode->h))
                        : sizeText(screen.frame.w, screen.frame.h);
    items.push_back(item);
  }
  if (builtInOff) {
    ScreenItem item;
    item.kind = ScreenItem::Kind::switchedOff;
    item.width = pictureWidth(offWidth);
    item.height = item.width * heightOver(offWidth, offHeight);
    item.name = knownBuiltIn ? knownBuiltIn->title() : t.builtInDisplay();
    item.caption = knownBuiltIn ? sizeText(offWidth, offHeight) : std::string();
    items.push_back(item);
  }
  for (const auto& [uuid, display] : disconnected) {
    ScreenItem item;
    item.kind = ScreenItem::Kind::disconnected;
    const double width = pictureWidth(display.w);
    // The factor applies to both sides after clamping, so the shape is kept: a width of 202.5
    // becomes 121.5.
    item.width = width * 0.6;
    item.height = width * heightOver(display.w, display.h) * 0.6;
    item.name = display.title();
    // Tests whether laptopOff holds an answer, not what the answer is: a stored "no" counts as a
    // saved setting too.
    item.caption = display.mode || display.laptopOff ? t.settingsSaved() : sizeText(display.w, display.h);
    item.opacity = 0.7;
    items.push_back(item);
  }
  return items;
}

// --- the screens picture ---

ScreensPicture::ScreensPicture(QWidget* parent) : QWidget(parent) {
  // Without the height-for-width flag a layout would not ask heightForWidth(), and the card would
  // not lose height as its row shrinks.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void ScreensPicture::setItems(std::vector<ScreenItem> items) {
  // Equal items end here, so a sync that changes nothing causes no new layout or repaint.
  if (items == items_) return;
  items_ = std::move(items);
  updateGeometry();
  update();
}

// Gives the width of an item's slot in row units: the picture or the wider of its two texts. The
// fonts must match those in paintEvent, or names would be cut or slots left too wide.
double ScreensPicture::itemWidth(const ScreenItem& item) const {
  const double name = QFontMetricsF(kit::kitFont(12, kit::Weight::semibold)).horizontalAdvance(QString::fromStdString(item.name));
  const double caption = QFontMetricsF(kit::kitFont(11)).horizontalAdvance(QString::fromStdString(item.caption));
  return std::max({item.width, name, caption});
}

// Adds up slots and gaps exactly as paintEvent advances x; change both together. Slots of 360 and
// 202.5 give 590.5, and a first disconnected slot of 121.5 adds 28 for the gap, 29 for the divider
// with its own gap, and itself: 769.
double ScreensPicture::rowWidth() const {
  double total = 0;
  bool divided = false;
  for (const ScreenItem& item : items_) {
    if (total > 0) total += kItemGap;
    if (item.kind == ScreenItem::Kind::disconnected && !divided) {
      divided = true;
      total += 1 + kItemGap;
    }
    total += itemWidth(item);
  }
  return total;
}

// The tallest picture plus 42 for the gap and the two text lines, which are counted even when
// captions are empty. A tallest picture of 225 gives 267.
double ScreensPicture::rowHeight() const {
  double tallest = 0;
  for (const ScreenItem& item : items_) tallest = std::max(tallest, item.height);
  return tallest + 8 + kNameHeight + kCaptionHeight;
}

// Shrinks a row that is too wide and does not enlarge a narrow one. A row of 769 in a card 600
// wide has 560 of room, so the scale is about 0.73. The floor of 0.05 keeps the scale positive
// when the card is narrower than its padding.
double ScreensPicture::scale() const {
  const double room = width() - 2 * kCardPadding;
  const double row = rowWidth();
  return row > room && row > 0 ? std::max(0.05, room / row) : 1.0;
}

// Repeats the arithmetic of scale() for a proposed width, because a layout asks before the widget
// has that width. For 600, a row of 769 by 267 gives 267 × 0.728 + 40, rounded up to 235. The two
// formulas must stay alike, or the painted row would not fit its height.
int ScreensPicture::heightForWidth(int width) const {
  const double room = width - 2 * kCardPadding;
  const double row = rowWidth();
  const double scaled = row > room && row > 0 ? std::max(0.05, room / row) : 1.0;
  return static_cast<int>(std::ceil(rowHeight() * scaled + 2 * kCardPadding));
}

QSize ScreensPicture::sizeHint() const {
  return {static_cast<int>(std::ceil(rowWidth() + 2 * kCardPadding)), heightForWidth(static_cast<int>(rowWidth() + 2 * kCardPadding))};
}

void ScreensPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Palette& colors = Palette::current();
  kit::paintRoundedBox(painter, QRectF(rect()), 12, colors[Role::surface]);
  const double s = scale();
  // The row stands in the middle of the card.
  painter.translate(kCardPadding + std::max(0.0, (width() - 2 * kCardPadding - rowWidth() * s) / 2), kCardPadding);
  // Follows the translation so that the padding and centring stay in widget units; from here on
  // coordinates are row units.
  painter.scale(s, s);
  double tallest = 0;
  for (const ScreenItem& item : items_) tallest = std::max(tallest, item.height);
  double x = 0;
  bool divided = false;
  const QFont nameFont = kit::kitFont(12, kit::Weight::semibold);
  const QFont captionFont = kit::kitFont(11);
  for (const ScreenItem& item : items_) {
    if (x > 0) x += kItemGap;
    if (item.kind == ScreenItem::Kind::disconnected && !divided) {
      // Drawn once, before the first disconnected item, and stretched over pictures and texts
      // alike.
      divided = true;
      painter.fillRect(QRectF(x, 0, 1, rowHeight()), colors[Role::border]);
      x += 1 + kItemGap;
    }
    const double slot = itemWidth(item);
    // Opacity, font, pen and brush set for one item are undone by the restore at the end of the
    // loop, so a faded item does not fade the next. The opacity covers its name and caption too.
    painter.save();
    painter.setOpacity(item.opacity);
    // Centres the picture in its slot and sets its lower edge at the tallest height, so pictures
    // of different heights share one baseline.
    const QRectF picture(x + (slot - item.width) / 2, tallest - item.height, item.width, item.height);
    if (item.kind == ScreenItem::Kind::connected) {
      kit::paintRoundedBox(painter, picture, 8, colors[Role::accentSoft], colors[Role::bezel], 4);
      if (item.main) {
        // The accent frame lies 3 units outside the picture, leaving the bezel visible inside it.
        kit::paintRoundedBox(painter, picture.adjusted(-3, -3, 3, 3), 10, Qt::transparent, colors[Role::accent], 2);
        const QString badge = QString::fromStdString(texts().mainDisplay());
        const QFont badgeFont = kit::kitFont(11, kit::Weight::semibold);
        const QSizeF size(QFontMetricsF(badgeFont).horizontalAdvance(badge) + 14, 20);
        const QRectF box(picture.center() - QPointF(size.width() / 2, size.height() / 2), size);
        kit::paintRoundedBox(painter, box, 10, colors[Role::surface]);
        painter.setFont(badgeFont);
        painter.setPen(colors[Role::text]);
        kit::fitsRoom(badge, size.width(), picture.width(), this);
        painter.drawText(box, Qt::AlignCenter, badge);
      }
    } else {
      QPen dash(colors[Role::textTertiary], 1.5, Qt::CustomDashLine);
      // Qt measures dash patterns in pen widths, so dividing by the width of 1.5 gives dashes of 4
      // units and gaps of 3.
      dash.setDashPattern({4 / 1.5, 3 / 1.5});
      painter.setPen(dash);
      painter.setBrush(Qt::NoBrush);
      // The inset of half the pen width keeps the whole stroke inside the picture's bounds.
      painter.drawRoundedRect(picture.adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
      painter.setFont(kit::kitFont(12));
      painter.setPen(colors[Role::textSecondary]);
      const QString inside = QString::fromStdString(item.kind == ScreenItem::Kind::switchedOff ? texts().builtInOff()
                                                                                              : texts().notConnected());
      // Takes 8 off the room so that centred text keeps about 4 units clear of the dashed outline
      // on either side.
      painter.drawText(picture, Qt::AlignCenter, kit::elided(QFontMetricsF(kit::kitFont(12)), inside, picture.width() - 8, this));
    }
    painter.setFont(nameFont);
    painter.setPen(colors[Role::text]);
    // Placed from the tallest picture instead of this item's own, so all names stand on one line.
    painter.drawText(QRectF(x, tallest + 8, slot, kNameHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                     kit::elided(QFontMetricsF(nameFont), QString::fromStdString(item.name), slot, this));
    if (!item.caption.empty()) {
      painter.setFont(captionFont);
      painter.setPen(colors[Role::textSecondary]);
      painter.drawText(QRectF(x, tallest + 8 + kNameHeight, slot, kCaptionHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                       kit::elided(QFontMetricsF(captionFont), QString::fromStdString(item.caption), slot, this));
    }
    painter.restore();
    x += slot;
  }
}

// --- the mode field ---

ModeField::ModeField(QWidget* parent) : kit::Pressable(parent) {}

// Replaces everything the field shows and does. Items pair a key with a label; selected is a key,
// while label is the text on the closed field and may differ from the label of the selected item.
void ModeField::setContent(const QString& label, Items items, std::string selected,
                           std::function<void(const std::string&)> onPick) {
  label_ = label;
  items_ = std::move(items);
  selected_ = std::move(selected);
  onPick_ = std::move(onPick);
  setAccessibleLabel(label);
  // Only a choice between several items opens a menu.
  setOnTap(items_.size() > 1 ? Tap([this] { open(); }) : Tap());
  updateGeometry();
  update();
}

void ModeField::open() {
  if (items_.size() < 2) return;
  std::vector<std::pair<std::string, QString>> items = items_;
  // The field may be deleted while its menu is open. The guarded pointer turns null then, and the
  // callback ends without touching it.
  QPointer<ModeField> self(this);
  kit::showChoiceMenu<std::string>(this, items, selected_).then([self](const Pending<std::optional<std::string>>& done) {
    // An empty result or the key already selected changes nothing, so picking the current mode
    // does not set it again.
    if (!self || !done.get() || *done.get() == self->selected_ || !self->onPick_) return;
    // Runs a copy, because the callback can lead to a sync that replaces onPick_ or removes this
    // field while the function is still running.
    const auto onPick = self->onPick_;
    onPick(*done.get());
  });
}

QSize ModeField::sizeHint() const {
  const double text = QFontMetricsF(kit::kitFont(13)).horizontalAdvance(label_);
  // The text has 10 on either side, and a field with a menu adds 15 for the chevron. paintContent
  // takes off the same amounts, so at this width the label fits uncut.
  return {static_cast<int>(std::ceil(text + 20 + (items_.size() > 1 ? 15 : 0))), 28};
}

kit::AccessibleFacts ModeField::accessibleFacts() const {
  kit::AccessibleFacts facts = Pressable::accessibleFacts();
  facts.role = QAccessible::Button;
  return facts;
}

void ModeField::paintContent(QPainter& painter, bool hovered, bool) {
  painter.setRenderHint(QPainter::Antialiasing);
  const Palette& colors = Palette::current();
  const QColor fill = hovered ? kit::blend(colors[Role::field], colors[Role::text], 0.05) : colors[Role::field];
  kit::paintRoundedBox(painter, QRectF(rect()), 7, fill, colors[Role::border], 1);
  painter.setFont(kit::kitFont(13));
  painter.setPen(colors[Role::text]);
  const double room = width() - 20 - (items_.size() > 1 ? 15 : 0);
  painter.drawText(QRectF(10, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   kit::elided(QFontMetricsF(kit::kitFont(13)), label_, room, this));
  if (items_.size() > 1) {
    // The chevron is 9 wide and ends 10 before the right edge. The text room stops at width - 25,
    // which leaves 6 between them.
    kit::paintGlyph(painter, kit::Glyph::chevronDown, QPointF(width() - 19, (height() - 9) / 2.0), 9,
                    colors[Role::textSecondary]);
  }
}

// --- a monitor ---

MonitorBlock::MonitorBlock(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  title_ = new kit::GroupTitle({}, nullptr, this);
  column->addWidget(title_);
  group_ = new kit::SettingsGroup({}, this);
  followsNotes(group_);
  column->addWidget(group_);
  resolutionRow_ = new kit::SettingsRow({}, group_);
  resolution_ = new ModeField();
  resolutionRow_->setTrailing(resolution_);
}

// Fills the block from the controller and can be called again on the same widgets. The callbacks
// keep a reference to the controller, so it must outlive this block; the screen itself is used
// only during the call.
void MonitorBlock::setContent(MosaroController& c, const ScreenInfo& screen,
                              const std::function<void(std::function<void()>)>& guard) {
  const Texts& t = texts();
  title_->setTitle(q(screen.name));
  const std::optional<DisplayMode> current = c.currentMode(screen);
  const std::vector<DisplayMode> choices = c.modeChoices(screen);
  const std::string uuid = screen.uuid;
  // The screen is found again by uuid once a menu returns: the screens may have changed meanwhile.
  auto switchTo = [&c, uuid, guard](std::function<std::optional<DisplayMode>(const std::vector<DisplayMode>&,
                                                                           const std::optional<DisplayMode>&)> choose) {
    // The chooser receives the modes and current mode as they are when the guarded body runs.
    // Nothing is set when the screen has gone or the chooser returns no mode.
    guard([&c, uuid, choose] {
      for (const ScreenInfo& now : c.screens) {
        if (now.uuid != uuid) continue;
        if (const std::optional<DisplayMode> mode = choose(c.modeChoices(now), c.currentMode(now))) c.setDisplayMode(now, *mode);
        return;
      }
    });
  };

  resolutionRow_->setTitle(q(t.screenResolution()));
  resolution_->setVisible(current.has_value());
  if (current) {
    // One entry per size key, in the order of choices. The pointers refer into choices, which
    // stays unchanged until the labels are built.
    std::vector<std::pair<std::string, const DisplayMode*>> sizes;
    for (const DisplayMode& mode : choices) {
      const std::string key = modeSizeKey(mode);
      if (std::none_of(sizes.begin(), sizes.end(), [&](const auto& entry) { return entry.first == key; })) {
        sizes.emplace_back(key, &mode);
      }
    }
    ModeField::Items items;
    for (const auto& [key, mode] : sizes) {
      std::string label = sizeText(static_cast<double>(mode->w), static_cast<double>(mode->h));
      const bool hiDpi = mode->pw > mode->w;
      // Marks a plain size only when a HiDPI one has the same numbers: with "1920×1080" and
      // "1920×1080hi" both listed, the first gets the suffix. Keys are unique here, so another
      // entry of equal width and height must be the HiDPI one. The init-capture is there because a
      // structured binding cannot be captured directly before C++20.
      const bool twin = !hiDpi && std::any_of(sizes.begin(), sizes.end(), [&, mode = mode](const auto& other) {
        return other.second != mode && other.second->w == mode->w && other.second->h == mode->h;
      });
      if (twin) label += " · " + t.notRetina();
      items.emplace_back(key, q(label));
    }
    resolution_->setContent(q(sizeText(static_cast<double>(current->w), static_cast<double>(current->h))), std::move(items),
                            modeSizeKey(*current), [switchTo](const std::string& key) {
                              switchTo([key](const std::vector<DisplayMode>& modes, const std::optional<DisplayMode>& now) {
                                std::optional<DisplayMode> first;
                                for (const DisplayMode& mode : modes) {
                                  if (modeSizeKey(mode) != key) continue;
                                  // Remembered as the fallback. With the screen at 60 Hz and a new
                                  // size offering 120 and 60, the 60 one is returned; with 120 and
                                  // 30, it is whichever comes first in the list.
                                  if (!first) first = mode;
                                  // The current refresh rate is kept when that size offers it.
                                  if (now && roundedHz(mode.hz) == roundedHz(now->hz)) return std::optional<DisplayMode>(mode);
                                }
                                return first;
                              });
                            });
  }

  std::vector<QWidget*> rows{resolutionRow_};
  // A current rate of zero, as well as a missing mode, leaves the rate row out.
  if (current && current->hz > 0) {
    ModeField::Items items;
    for (const DisplayMode& mode : choices) {
      // Offers the rates of the current size alone, and of its own pixel density, since the key
      // tells HiDPI from plain.
      if (modeSizeKey(mode) != modeSizeKey(*current) || !(mode.hz > 0)) continue;
      const std::string key = std::to_string(roundedHz(mode.hz));
      // Rates that round to the same number would show the same label twice, so the first stands
      // for them.
      if (std::none_of(items.begin(), items.end(), [&](const auto& item) { return item.first == key; })) {
        items.emplace_back(key, q(t.hz(roundedHz(mode.hz))));
      }
    }
    if (!rateRow_) {
      rateRow_ = new kit::SettingsRow({}, group_);
      rateField_ = new ModeField();
      rateRow_->setTrailing(rateField_);
    }
    rateRow_->setTitle(q(t.refreshRate()));
    // The size is fixed when the field is filled. If no mode of that size and rate is left when
    // the menu returns, the chooser gives nothing and the screen keeps its mode.
    const std::string sizeKey = modeSizeKey(*current);
    rateField_->setContent(q(t.hz(roundedHz(current->hz))), std::move(items), std::to_string(roundedHz(current->hz)),
                           [switchTo, sizeKey](const std::string& key) {
                             switchTo([key, sizeKey](const std::vector<DisplayMode>& modes, const std::optional<DisplayMode>&) {
                               for (const DisplayMode& mode : modes) {
                                 if (modeSizeKey(mode) == sizeKey && mode.hz > 0 && std::to_string(roundedHz(mode.hz)) == key) {
                                   return std::optional<DisplayMode>(mode);
                                 }
                               }
                               return std::optional<DisplayMode>();
                             });
                           });
    rows.push_back(rateRow_);
  } else {
    // Left out of the group, the row goes; a later one is made anew.
    rateRow_ = nullptr;
    rateField_ = nullptr;
  }
  group_->setRows(rows);
}

// --- the page ---

DisplaysView::DisplaysView(MosaroController& controller, QWidget* parent) : PageView(controller, parent) {
  setObjectName(QStringLiteral("DisplaysView"));
  picture_ = new ScreensPicture(content());
  column()->addWidget(picture_);
  column()->addSpacing(kBlockGap);
  auto* columns = new QWidget(content());
  // The direction given here is provisional; sync() sets it from the page's width.
  columns_ = new QBoxLayout(QBoxLayout::TopToBottom, columns);
  columns_->setContentsMargins(0, 0, 0, 0);
  columns_->setSpacing(kBlockGap);

  builtIn_ = new QWidget(columns);
  auto* builtIn = new QVBoxLayout(builtIn_);
  builtIn->setContentsMargins(0, 0, 0, 0);
  builtIn->setSpacing(0);
  builtInTitle_ = new kit::GroupTitle({}, nullptr, builtIn_);
  builtIn->addWidget(builtInTitle_);
  builtInGroup_ = new kit::SettingsGroup({}, builtIn_);
  followsNotes(builtInGroup_);
  builtIn->addWidget(builtInGroup_);
  toggleByHand_ = new kit::SettingsRow({}, builtInGroup_);
  auto* caps = new QWidget();
  auto* capsRow = new QHBoxLayout(caps);
  capsRow->setContentsMargins(0, 0, 0, 0);
  toggleCaps_ = new kit::Shortcut({}, caps);
  capsRow->addWidget(toggleCaps_);
  toggleNone_ = new kit::TextLabel({}, {13}, Role::textSecondary, caps);
  capsRow->addWidget(toggleNone_);
  toggleByHand_->setTrailing(caps);
  builtIn->addSpacing(10);
  auto* safety = new QHBoxLayout();
  safety->setSpacing(7);
  auto* shield = new kit::GlyphIcon(kit::Glyph::shield, 13, builtIn_);
  shield->setColorRole(Role::success);
  safety->addWidget(shield, 0, Qt::AlignTop);
  safety_ = noteLabel(builtIn_);
  safety->addWidget(safety_, 1, Qt::AlignTop);
  safetyInfo_ = new kit::GlyphIcon(kit::Glyph::info, 13, builtIn_);
  safetyInfo_->setColorRole(Role::textSecondary);
  safety->addWidget(safetyInfo_, 0, Qt::AlignTop);
  builtIn->addLayout(safety);
  builtIn->addSpacing(8);
  status_ = noteLabel(builtIn_);
  builtIn->addWidget(status_);
  columns_->addWidget(builtIn_, 1, Qt::AlignTop);

  monitorsColumn_ = new QWidget(columns);
  auto* monitors = new QVBoxLayout(monitorsColumn_);
  monitors->setContentsMargins(0, 0, 0, 0);
  monitors->setSpacing(kBlockGap);
  monitors_ = std::make_unique<KeyedChildren<MonitorBlock>>(monitors, 0);
  auto* connect = new QWidget(monitorsColumn_);
  auto* connectColumn = new QVBoxLayout(connect);
  connectColumn->setContentsMargins(0, 0, 0, 0);
  connectColumn->setSpacing(0);
  connectTitle_ = new kit::GroupTitle({}, nullptr, connect);
  connectColumn->addWidget(connectTitle_);
  restore_ = new SwitchRow();
  connectColumn->addWidget(followsNotes(new kit::SettingsGroup({restore_}, connect)));
  monitors->addWidget(connect);
  columns_->addWidget(monitorsColumn_, 1, Qt::AlignTop);
  column()->addWidget(columns);
  column()->addStretch(1);
}

// A destructor's body runs before the members are destroyed, so the children are released while
// the row map and the keyed blocks still exist.
DisplaysView::~DisplaysView() { releaseChildren(); }

// Gives null both for an unknown uuid and for a row that has since been deleted, as the map holds
// guarded pointers. syncBuiltIn takes null as the sign to make a new row.
SwitchRow* DisplaysView::laptopOffRow(const std::string& uuid) const {
  const auto found = laptopRows_.find(uuid);
  return found == laptopRows_.end() ? nullptr : found->second.data();
}

void DisplaysView::sync() {
  twoColumns_ = width() >= kTwoColumns;
  columns_->setDirection(twoColumns_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  picture_->setItems(screenItems(controller()));
  // Without a built-in screen there is nothing to turn off: its section goes.
  builtIn_->setVisible(controller().displayStatus.hasBuiltin());
  syncBuiltIn();
  syncMonitors();
}

void DisplaysView::syncBuiltIn() {
  MosaroController& c = controller();
  const Texts& t = texts();
  const DisplayStatus& status = c.displayStatus;
  builtInTitle_->setTitle(q(t.builtInDisplay()));
  auto connected = [&c](const std::string& uuid) {
    return std::any_of(c.screens.begin(), c.screens.end(), [&](const ScreenInfo& screen) { return screen.uuid == uuid; });
  };
  std::vector<std::pair<std::string, KnownDisplay>> monitors;
  // Two passes put connected monitors ahead of the others and keep the controller's order within
  // each group.
  for (const bool wanted : {true, false}) {
    for (const auto& entry : c.monitors()) {
      if (connected(entry.first) == wanted) monitors.push_back(entry);
    }
  }
  // True when the built-in display is on although a connected monitor is set to turn it off. An
  // unanswered laptopOff does not equal true and so does not count.
  const bool stillOn = status.available && !status.builtinDisabled && status.externalOnline &&
                       std::any_of(monitors.begin(), monitors.end(), [&](const auto& entry) {
                         return connected(entry.first) && entry.second.laptopOff == true;
                       });

  std::vector<QWidget*> rows;
  // Collects the rows still in use. Replacing the map with it afterwards drops the entries of
  // monitors that are no longer listed.
  std::map<std::string, QPointer<SwitchRow>> kept;
  for (const auto& [uuid, display] : monitors) {
    SwitchRow* row = laptopOffRow(uuid);
    if (!row) row = new SwitchRow(builtInGroup_);
    std::string note = t.whileConnected(display.title());
    // An unset laptopOff shows as off, like a stored "no"; the added sentence is what tells the
    // two apart.
    if (!display.laptopOff) note.append(" ").append(t.askedOnConnect());
    row->setContent(q(t.turnOffBuiltIn()), q(note), display.laptopOff.value_or(false),
                    status.available ? std::function<void(bool)>(guarded([&c, uuid = uuid](bool off) { c.setLaptopOff(uuid, off); }))
                                     : std::function<void(bool)>());
    row->toggle()->setAccessibleLabel(q(t.turnOffBuiltIn()));
    // Every monitor's switch has that one label: its note, which names the monitor, tells them apart.
    row->toggle()->setAccessibleDescription(q(note));
    kept.emplace(uuid, row);
    rows.push_back(row);
  }
  laptopRows_ = std::move(kept);

  if (stillOn) {
    if (!banner_) {
      banner_ = new QWidget(builtInGroup_);
      banner_->setAutoFillBackground(true);
      auto* line = new QHBoxLayout(banner_.data());
      line->setContentsMargins(14, 10, 14, 10);
      line->setSpacing(10);
      bannerText_ = new kit::TextLabel({}, {13, kit::Weight::medium}, Role::accentText, banner_);
      bannerText_->setMaxLines(0);
      line->addWidget(bannerText_, 1, Qt::AlignVCenter);
      applyNow_ = new kit::PushButton({}, {}, kit::ButtonKind::primary, banner_);
      applyNow_->setCompact(true);
      line->addWidget(applyNow_, 0, Qt::AlignVCenter);
    }
    // Set on every sync and not just at creation, so a reused banner takes up the current palette.
    QPalette fill = banner_->palette();
    fill.setColor(QPalette::Window, Palette::current()[Role::accentSoft]);
    banner_->setPalette(fill);
    bannerText_->setText(q(t.builtInStillOn()));
    applyNow_->setLabel(q(t.applyNow()));
    applyNow_->setAccessibleLabel(q(t.applyNow()));
    // The banner stands only while the built-in display is not switched off, so the toggle is
    // offered from the on state.
    applyNow_->setOnPressed(act([&c] { c.toggleBuiltinDisplay(); }));
    rows.push_back(banner_);
  } else {
    banner_ = nullptr;
  }
  if (!monitors.empty()) {
    // followsNotes returns a more general type; the cast back holds because the widget passed in
    // is created as a SettingsRow right here.
    if (!newMonitor_) newMonitor_ = static_cast<kit::SettingsRow*>(followsNotes(new kit::SettingsRow({}, builtInGroup_)));
    newMonitor_->setTitle(q(t.newMonitor()));
    newMonitor_->setNote(q(t.newMonitorNote()));
    rows.push_back(newMonitor_);
  } else {
    newMonitor_ = nullptr;
  }
  toggleByHand_->setTitle(q(t.toggleByHand()));
  const std::optional<Hotkey> hotkey = c.hotkeys.builtinDisplay();
  // With no hotkey the caps are emptied and hidden and the "no shortcut" text takes their place;
  // exactly one of the two is set visible.
  toggleCaps_->setCaps(hotkey ? QStringList{q(hotkey->text())} : QStringList{});
  toggleCaps_->setNote(hotkeyTakenNote(hotkey, c.hotkeyConflicts));
  if (toggleByHand_->toolTip() != toggleCaps_->note()) toggleByHand_->setToolTip(toggleCaps_->note());
  toggleNone_->setText(q(t.noShortcut()));
  toggleCaps_->setVisible(hotkey.has_value());
  toggleNone_->setVisible(!hotkey);
  // Added last, so the manual shortcut stands below the monitor rows, the banner and the
  // new-monitor row.
  rows.push_back(toggleByHand_);
  builtInGroup_->setRows(rows);

  safety_->setText(q(t.builtInSafety()));
  safetyInfo_->setToolTip(q(t.builtInDark()));
  if (status.available) {
    const std::optional<std::string> error = status.errorText();
    status_->setText(error ? q(*error) : QString());
    status_->setColorRole(Role::danger);
    status_->setVisible(error.has_value());
  } else {
    // This text takes the place of any error, which is read only while switching is available.
    status_->setText(q(t.builtInUnavailable()));
    status_->setColorRole(Role::textSecondary);
    status_->setVisible(true);
  }
}

void DisplaysView::syncMonitors() {
  MosaroController& c = controller();
  const Texts& t = texts();
  std::vector<const ScreenInfo*> external;
  std::vector<std::string> keys;
  for (const ScreenInfo& screen : c.screens) {
    if (screen.builtin) continue;
    // The uuid is the key of a block, so a second screen reporting the same one is skipped and the
    // first is shown.
    if (std::find(keys.begin(), keys.end(), screen.uuid) != keys.end()) continue;
    // Both lists grow together, because blocks are matched to screens by index below. The pointers
    // refer into the controller's screens, which must not change before the blocks are filled.
    external.push_back(&screen);
    keys.push_back(screen.uuid);
  }
  const std::vector<MonitorBlock*> blocks =
      monitors_->sync(keys, [this](const std::string&) { return new MonitorBlock(monitorsColumn_); });
  const auto guard = [this](std::function<void()> body) { runGuarded(body); };
  for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i]->setContent(c, *external[i], guard);
  connectTitle_->setTitle(q(t.onConnect()));
  restore_->setContent(q(t.restoreOnConnect()), q(t.restoreOnConnectNote()), c.config.restoreWorkspace,
                       guarded([&c](bool on) { c.setRestoreWorkspace(on); }));
}

}  // namespace mosaro::ui
