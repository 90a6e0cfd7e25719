/*
 * Shows the desktops as cards on which each can be renamed and bound to a preset, and lists
 * bindings of displays that are not connected. DesktopsView::sync() reads the desktops from the
 * controller, matches them to existing cards by binding key and gives the result to CardGrid,
 * which sets them in rows. A card keeps only its desktop and the state of renaming; names,
 * bindings and presets are read from the controller at each refresh, and edits are written back to
 * it. Heights follow from widths all the way up: the picture sets its own from the display's
 * proportion, the card's layout adds the rest, and the grid takes the tallest card of each row.
 */
#include "ui/pages/DesktopsView.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "controller/MosaroController.h"
#include "model/DesktopBinding.h"
#include "strings/CurrentTexts.h"
#include "ui/kit/Badges.h"
#include "ui/kit/ChoiceMenu.h"
#include "ui/kit/GlyphIcon.h"
#include "ui/kit/InputBox.h"
#include "ui/kit/Painting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PresetDrawing.h"
#include "ui/kit/TextFit.h"
#include "ui/kit/TextLabel.h"
#include "ui/kit/Typography.h"
#include "ui/views/ControllerData.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui {

using kit::Palette;
using kit::Role;

namespace {

// Looks among the screens in the controller's current list, so a display that is not in it counts
// as not built in.
bool builtinDisplay(const MosaroController& controller, const std::string& uuid) {
  return std::any_of(controller.screens.begin(), controller.screens.end(),
                     [&](const ScreenInfo& screen) { return screen.uuid == uuid && screen.builtin; });
}

}  // namespace

std::vector<std::pair<std::string, std::string>> desktopDisplayTabs(const MosaroController& controller) {
  std::vector<std::string> displays;
  for (const DesktopInfo& desktop : controller.userDesktops()) {
    // Collects each display once, in the order in which its first desktop appears.
    if (std::find(displays.begin(), displays.end(), desktop.display) == displays.end()) displays.push_back(desktop.display);
  }
  if (displays.size() < 2) return {};
  // The stable partition keeps the order found above within both groups: a built-in A followed by
  // monitors B and C becomes B, C, A.
  std::stable_partition(displays.begin(), displays.end(),
                        [&](const std::string& uuid) { return !builtinDisplay(controller, uuid); });
  std::vector<std::pair<std::string, std::string>> tabs;
  for (const std::string& uuid : displays) {
    tabs.emplace_back(uuid, builtinDisplay(controller, uuid) ? texts().builtInDisplay() : controller.displayTitle(uuid));
  }
  return tabs;
}

kit::Glyph desktopDisplayGlyph(const MosaroController& controller, const std::string& uuid) {
  return builtinDisplay(controller, uuid) ? kit::Glyph::builtIn : kit::Glyph::monitor;
}

std::string desktopBindingValue(const MosaroController& controller, const DesktopInfo& desktop) {
  const DesktopBinding* binding = controller.bindingOf(desktop);
  if (!binding) return {};
  // A binding to a deleted preset reads as "none" and not as "", so the desktop still counts as
  // bound. It also means that any other value returned here names a preset that exists, which
  // refresh() and pick() build on.
  if (!binding->set || !controller.layoutById(*binding->set)) return "none";
  return *binding->set;
}

// --- the binding field ---

BindingField::BindingField(QWidget* parent) : kit::Pressable(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BindingField::setContent(const QString& label, bool placeholder) {
  // Syncs call this with unchanged content again and again; returning early saves the repaint.
  if (label == label_ && placeholder == placeholder_) return;
  label_ = label;
  placeholder_ = placeholder;
  update();
}

QSize BindingField::sizeHint() const { return {160, 30}; }

kit::AccessibleFacts BindingField::accessibleFacts() const {
  kit::AccessibleFacts facts = Pressable::accessibleFacts();
  // To assistive tools the field is a combo box whose value is the binding shown; refresh() adds
  // the desktop's name as its label.
  facts.role = QAccessible::ComboBox;
  facts.value = label_;
  return facts;
}

void BindingField::paintContent(QPainter& painter, bool hovered, bool) {
  painter.setRenderHint(QPainter::Antialiasing);
  const Palette& colors = Palette::current();
  const QColor fill = hovered ? kit::blend(colors[Role::sunken], colors[Role::text], 0.05) : colors[Role::sunken];
  kit::paintRoundedBox(painter, QRectF(rect()), 8, fill);
  const QFont font = kit::kitFont(13);
  painter.setFont(font);
  painter.setPen(colors[placeholder_ ? Role::textSecondary : Role::text]);
  const double chevron = 9;
  // Keeps 10 free at both sides and 6 between text and chevron. At a width of 160 the text runs
  // from 10 to 135 and the chevron from 141 to 150.
  const QRectF text(10, 0, width() - 20 - chevron - 6, height());
  painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                   kit::elided(QFontMetricsF(font), label_, text.width(), this));
  kit::paintGlyph(painter, kit::Glyph::chevronDown, QPointF(width() - 10 - chevron, (height() - chevron) / 2), chevron,
                  colors[Role::textSecondary]);
}

// --- the title ---

DesktopTitle::DesktopTitle(QWidget* parent) : kit::Pressable(parent) {
  // Ignored lets the layout make the title narrower than its text, which is then cut with an
  // ellipsis instead of widening the card.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void DesktopTitle::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  setAccessibleLabel(text);
  update();
}

QSize DesktopTitle::sizeHint() const {
  // The advance is rounded up and given 2 to spare, so a title at its hinted width is not cut by
  // rounding. The ring's room is added on both sides because paintContent() takes it off again: an
  // advance of 71.3 gives 74 plus twice that room.
  return {static_cast<int>(std::ceil(QFontMetricsF(kit::kitFont(13, kit::Weight::semibold)).horizontalAdvance(text_))) + 2 +
              2 * kFocusRingRoom,
          kTitleHeight};
}

void DesktopTitle::paintContent(QPainter& painter, bool, bool) {
  const QFont font = kit::kitFont(13, kit::Weight::semibold);
  painter.setFont(font);
  painter.setPen(Palette::current()[Role::text]);
  const QRectF text = QRectF(rect()).adjusted(kFocusRingRoom, 0, -kFocusRingRoom, 0);
  painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, kit::elided(QFontMetricsF(font), text_, text.width(), this));
}

// --- the picture ---

namespace {

// The block shown for a binding to no preset: a rounded sunken fill.
class StayBlock : public QWidget {
 public:
  explicit StayBlock(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    kit::paintRoundedBox(painter, QRectF(rect()), 8, Palette::current()[Role::sunken]);
  }
};

}  // namespace

DesktopPicture::DesktopPicture(kit::KitData* data, QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // All three faces are created once and stay children of the picture; setContent() only decides
  // which of them shows.
  drawing_ = new kit::PresetDrawing(data, Layout("", nullptr), 80, false, this);
  ask_ = new kit::DashedBox(8, nullptr, this);
  stay_ = new StayBlock(this);
  auto* stayColumn = new QVBoxLayout(stay_);
  stayColumn->setContentsMargins(8, 4, 8, 4);
  stayText_ = new kit::TextLabel({}, {12}, Role::textSecondary, stay_);
  stayText_->setAlignment(Qt::AlignCenter);
  stayText_->setMaxLines(3);
  stayText_->setBalanced(true);
  stayColumn->addWidget(stayText_, 1);
}

void DesktopPicture::setContent(const Layout* preset, const std::string& value, double aspect) {
  // pictureSize() divides by the aspect, so zero, negative and non-finite values are replaced
  // before they are stored.
  if (!std::isfinite(aspect) || aspect <= 0) aspect = 1.6;
  // The height for a given width depends on the aspect, so the surrounding layouts have to ask
  // again when it changes.
  if (aspect != aspect_) {
    aspect_ = aspect;
    updateGeometry();
  }
  const Texts& t = texts();
  if (preset) drawing_->setLayout(*preset);
  ask_->setText(q(t.askOnSwitch()));
  stayText_->setText(q(t.windowsStay()));
  // The three conditions exclude each other, so exactly one face is meant to show: the drawing
  // with a preset, the ask box for "", the stay block for any other value without a preset.
  drawing_->setVisible(preset != nullptr);
  ask_->setVisible(!preset && value.empty());
  stay_->setVisible(!preset && !value.empty());
  // A new aspect can change the picture's area while the widget keeps its size, and then no resize
  // event would place the faces.
  place();
}

// Takes the full width until the height would pass kMaxHeight, then narrows to keep the
// proportion. At an aspect of 1.6 a width of 160 gives 160 by 100, while 300 would need 187.5, is
// capped at 120 and becomes 192 by 120.
QSize DesktopPicture::pictureSize(int width) const {
  const double height = std::min(width / aspect_, kMaxHeight);
  return {static_cast<int>(std::round(aspect_ * height)), static_cast<int>(std::round(height))};
}

int DesktopPicture::heightForWidth(int width) const { return pictureSize(width).height(); }

QSize DesktopPicture::sizeHint() const { return {200, heightForWidth(200)}; }

void DesktopPicture::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void DesktopPicture::place() {
  const QSize size = pictureSize(width());
  // Centres the area sideways: in a width of 300 a picture 192 wide starts at 54.
  const QRect area((width() - size.width()) / 2, 0, size.width(), size.height());
  drawing_->setDrawingHeight(size.height());
  // Hidden faces are placed as well, so a later switch finds them in position. The casts give the
  // braced list a single element type.
  for (QWidget* shown : {static_cast<QWidget*>(drawing_), static_cast<QWidget*>(ask_), stay_}) shown->setGeometry(area);
  stay_->update();
}

// --- the card ---

DesktopCard::DesktopCard(MosaroController& controller, kit::KitData* data, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      // Another page or the window closing ends renaming, keeping what was typed; the window minimized
      // does not.
      watch_(this, false, [this] { cancelRename(); }, [this] { endRename(); }) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(10);
  header_ = new QHBoxLayout();
  header_->setSpacing(8);
  // The title is the first item of the header and the pill the second; startRename() relies on
  // this when it inserts the name field at index 1, between them.
  title_ = new DesktopTitle(this);
  header_->addWidget(title_, 1, Qt::AlignVCenter);
  now_ = new kit::Pill({}, this);
  header_->addWidget(now_, 0, Qt::AlignVCenter);
  column->addLayout(header_);
  picture_ = new DesktopPicture(data, this);
  column->addWidget(picture_);
  field_ = new BindingField(this);
  column->addWidget(field_);
}

kit::InputBox* DesktopCard::nameField() const { return name_.data(); }

// Asks the card's own layout, which includes margins and spacing and passes the width on to the
// picture.
int DesktopCard::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

void DesktopCard::setDesktop(const DesktopInfo& desktop) {
  desktop_ = desktop;
  refresh();
}

// Brings everything on the card up to date from the controller. It may run in the middle of
// renaming: it switches title and field by renaming_ and sets the field's hint, but never its
// text, so typing survives.
void DesktopCard::refresh() {
  MosaroController& c = controller_;
  const Texts& t = texts();
  const std::string value = desktopBindingValue(c, desktop_);
  // The pointer is looked up anew at each refresh and not kept, since presets can be deleted. It
  // is null exactly for the values "" and "none", so the label below reads preset->name only when
  // there is one.
  const Layout* preset = value.empty() || value == "none" ? nullptr : c.layoutById(value);
  title_->setText(q(c.desktopName(desktop_)));
  title_->setToolTip(q(t.rename()));
  title_->setOnTap([this] { controller_.engine.runGuarded([this] { startRename(); }); });
  title_->setCursor(Qt::IBeamCursor);
  title_->setVisible(!renaming_);
  if (name_) {
    // The hint is the text for the desktop's number, seen while the field is empty.
    name_->setHint(q(t.desktopName(static_cast<int>(desktop_.index))));
    name_->setVisible(renaming_);
  }
  now_->setText(q(t.now()));
  now_->setVisible(desktop_.current);
  picture_->setContent(preset, value, c.displayAspect(desktop_.display));
  field_->setContent(q(value.empty() ? t.notChosen() : value == "none" ? t.noPreset() : preset->name), value.empty());
  // Named by the desktop whose card it stands in: four fields reading "Not Chosen" tell a screen reader
  // nothing of which desktop each one binds.
  field_->setAccessibleLabel(q(c.desktopName(desktop_)));
  field_->setOnTap([this] { controller_.engine.runGuarded([this] { pick(); }); });
  update();
}

void DesktopCard::startRename() {
  if (renaming_) return;
  renaming_ = true;
  // Looks up the user's own name and not the title shown, which may be a default. cancelRename()
  // needs the difference to restore having no name.
  const std::string* stored = controller_.config.desktopNames.find(desktop_.key);
  nameBefore_ = stored ? *stored : std::string();
  // The field is made at the first renaming and then kept hidden for the next one, so its handlers
  // are attached once.
  if (!name_) {
    name_ = new kit::InputBox({}, this);
    name_->setAutofocus(true);
    // Each change is saved at once. That is why endRename() has nothing left to store and
    // cancelRename() has to write the old name back.
    name_->setOnChanged([this](const QString& text) {
      controller_.engine.runGuarded([&] { controller_.renameDesktop(desktop_.key, text.toStdString()); });
    });
    name_->setOnSubmitted([this](const QString&) { endRename(true); });
    header_->insertWidget(1, name_, 1);
  }
  // The field opens on the name as it is kept: blanks typed last time removed the name and are not it.
  // Later syncs never overwrite what is being typed.
  name_->setText(q(nameBefore_));
  watch_.start(name_);
  refresh();
  // The focus is set last, after refresh() has made the field visible.
  name_->lineEdit()->setFocus(Qt::OtherFocusReason);
}

void DesktopCard::endRename(bool byReturn) {
  if (!renaming_) return;
  // Has to be read before refresh() hides the field, because hiding it takes the focus away.
  const bool typing = name_ && name_->lineEdit()->hasFocus();
  // The flag is cleared and the watch stopped before the field is hidden. The focus change that
  // follows then finds no renaming to end, and a nested call returns at the check above.
  renaming_ = false;
  watch_.stop();
  refresh();
  // Hiding the field would hand the focus to the next control in the window; the title takes it back.
  if (typing && byReturn) {
    title_->takeFocusAfterEntry();
  } else if (typing) {
    title_->setFocus(Qt::TabFocusReason);
  }
}

void DesktopCard::cancelRename() {
  if (!renaming_) return;
  const std::string* stored = controller_.config.desktopNames.find(desktop_.key);
  // Writes only if typing changed the stored name: begun as "Mail" and now "Mai", it is set back
  // to "Mail". This comes before endRename(), whose refresh then shows the restored name.
  if ((stored ? *stored : std::string()) != nameBefore_) {
    controller_.engine.runGuarded([&] { controller_.renameDesktop(desktop_.key, nameBefore_); });
  }
  endRename();
}

void DesktopCard::pick() {
  MosaroController& c = controller_;
  const Texts& t = texts();
  const std::string value = desktopBindingValue(c, desktop_);
  // The first two entries use the same "" and "none" that desktopBindingValue() returns, so the
  // current value matches one of the entries.
  std::vector<std::pair<std::string, QString>> items{{"", q(t.notChosen())}, {"none", q(t.noPreset())}};
  for (const Layout& preset : c.config.layouts) items.emplace_back(preset.id, q(preset.name));
  QPointer<DesktopCard> self(this);
  // The menu answers later, when the card may be gone or have been given new data. The copy ties
  // the choice to the desktop the menu was opened for, and the guarded pointer tells whether the
  // card still exists.
  const DesktopInfo desktop = desktop_;
  kit::showChoiceMenu<std::string>(field_, items, value)
      .then([self, &c, desktop, value](const Pending<std::optional<std::string>>& done) {
        // Nothing is written if the card is gone, the menu closed without a choice, or the choice
        // equals the value at opening.
        if (!self || !done.get() || *done.get() == value) return;
        const std::string chosen = *done.get();
        c.engine.runGuarded([&] {
          // "" removes the binding, so the desktop is back to not chosen; "none" stores a binding
          // without a preset, which is a choice of its own.
          if (chosen.empty()) {
            c.forgetDesktopSet(desktop);
          } else if (chosen == "none") {
            c.setDesktopSet(desktop, std::nullopt);
          } else if (c.layoutById(chosen)) {
            // A preset deleted while the menu was open binds nothing.
            c.setDesktopSet(desktop, chosen);
          }
        });
      });
}

void DesktopCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Palette& colors = Palette::current();
  // Both borders use the same box, so becoming the current desktop does not change the card's
  // outline, only the border's colour and width.
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  if (desktop_.current) {
    kit::paintRoundedBox(painter, box, 12, colors[Role::surface], colors[Role::accent], 2);
  } else {
    kit::paintRoundedBox(painter, box, 12, colors[Role::surface], colors[Role::border], 1);
  }
}

// --- the grid ---

CardGrid::CardGrid(QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void CardGrid::setCards(std::vector<DesktopCard*> cards, int columns) {
  // Held as guarded pointers: a card deleted elsewhere turns null here, and the layout passes
  // below skip it.
  cards_.assign(cards.begin(), cards.end());
  // At least one column, because cardWidth() divides by this number and place() takes a remainder
  // by it.
  columns_ = std::max(1, columns);
  // A widget created under a parent that is already visible stays hidden until it is shown.
  for (DesktopCard* card : cards) card->show();
  updateGeometry();
  // A changed set of cards may leave the grid at the same size, in which case no resize event
  // would arrange them.
  place();
}

// The gaps are taken off first and the rest is divided, rounding down: 600 in three columns gives
// (600 - 28) / 3 = 190, in two columns 293. The lower bound keeps the width positive in a very
// narrow grid.
int CardGrid::cardWidth(int width) const { return std::max(1, (width - kGap * (columns_ - 1)) / columns_); }

// Splits the cards into rows just as place() does, and the two have to stay in step or the last
// row is cut off or leaves a space.
int CardGrid::heightForWidth(int width) const {
  const int cardW = cardWidth(width);
  int total = 0;
  int rowHeight = 0;
  int inRow = 0;
  for (const QPointer<DesktopCard>& card : cards_) {
    if (!card) continue;
    rowHeight = std::max(rowHeight, card->heightForWidth(cardW));
    if (++inRow == columns_) {
      total += rowHeight + kGap;
      rowHeight = 0;
      inRow = 0;
    }
  }
  // Counts a last row that is not full. Five cards 200 high in three columns make 214 + 214, and
  // the line below takes off the final gap for 414; without cards it would give -14, hence the
  // bound at zero.
  if (inRow > 0) total += rowHeight + kGap;
  return std::max(0, total - kGap);
}

QSize CardGrid::sizeHint() const { return {600, heightForWidth(600)}; }

void CardGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void CardGrid::place() {
  const int cardW = cardWidth(width());
  int y = 0;
  std::size_t i = 0;
  std::vector<DesktopCard*> row;
  // A row is collected before any of it is placed, since its height is known only from its tallest
  // card; the others are stretched to match.
  auto flush = [&] {
    int rowHeight = 0;
    for (DesktopCard* card : row) rowHeight = std::max(rowHeight, card->heightForWidth(cardW));
    int x = 0;
    for (DesktopCard* card : row) {
      card->setGeometry(x, y, cardW, rowHeight);
      x += cardW + kGap;
    }
    y += rowHeight + kGap;
    row.clear();
  };
  for (const QPointer<DesktopCard>& card : cards_) {
    if (!card) continue;
    row.push_back(card.data());
    // Only cards that still exist are counted, so a deleted one leaves no hole in the row.
    if (++i % static_cast<std::size_t>(columns_) == 0) flush();
  }
  if (!row.empty()) flush();
}

// --- notes ---

NoteLine::NoteLine(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(7);
  glyph_ = new kit::GlyphIcon(kit::Glyph::info, 13, this);
  glyph_->setColorRole(Role::textSecondary);
  // Aligned to the top, so the glyph stays beside the first line when the text wraps.
  row->addWidget(glyph_, 0, Qt::AlignTop);
  text_ = noteLabel(this);
  row->addWidget(text_, 1, Qt::AlignTop);
}

void NoteLine::setContent(kit::Glyph glyph, const QString& text) {
  glyph_->setGlyph(glyph);
  text_->setText(text);
}

// --- the page ---

DesktopsView::DesktopsView(MosaroController& controller, std::optional<std::string> display, QWidget* parent)
    : PageView(controller, parent), display_(std::move(display)) {
  setObjectName(QStringLiteral("DesktopsView"));
  note_ = noteLabel(content());
  column()->addWidget(note_);
  column()->addSpacing(16);
  grid_ = new CardGrid(content());
  // The grid and the empty text share this place in the column; sync() shows one and hides the
  // other.
  column()->addWidget(grid_);
  empty_ = noteLabel(content(), 13);
  column()->addWidget(empty_);
  column()->addSpacing(18);
  notes_ = new QWidget(content());
  auto* notes = new QVBoxLayout(notes_);
  notes->setContentsMargins(0, 0, 0, 0);
  notes->setSpacing(8);
  elsewhere_ = std::make_unique<KeyedChildren<NoteLine>>(notes, 0);
  addNote_ = new NoteLine(notes_);
  notes->addWidget(addNote_);
  column()->addWidget(notes_);
  column()->addStretch(1);
}

DesktopsView::~DesktopsView() { releaseChildren(); }

void DesktopsView::setDisplay(std::optional<std::string> display) {
  // An unset display stands for all displays, and moving between that and a single one counts as a
  // change.
  if (display == display_) return;
  display_ = std::move(display);
  requestSync();
}

DesktopCard* DesktopsView::card(const std::string& bindingKey) const {
  const auto found = cards_.find(bindingKey);
  // Null both for an unknown key and for a card that has been deleted since.
  return found == cards_.end() ? nullptr : found->second.data();
}

std::vector<DesktopCard*> DesktopsView::cards() const {
  std::vector<DesktopCard*> out;
  // The map is sorted by key, so the order of the desktops on screen comes from order_.
  for (const std::string& key : order_) {
    if (DesktopCard* found = card(key)) out.push_back(found);
  }
  return out;
}

std::vector<NoteLine*> DesktopsView::elsewhereNotes() const { return elsewhereLines_; }

void DesktopsView::sync() {
  MosaroController& c = controller();
  const Texts& t = texts();
  note_->setText(q(t.desktopsNote()));
  empty_->setText(q(t.noDesktops()));

  // The new set is built beside the old one, so cards_ can still be searched for cards to reuse
  // and afterwards for those to drop.
  std::map<std::string, QPointer<DesktopCard>> kept;
  std::vector<DesktopCard*> cards;
  std::vector<std::string> order;
  for (const DesktopInfo& desktop : c.userDesktops()) {
    if (display_ && desktop.display != *display_) continue;
    const std::string key = DesktopBinding::keyOf(desktop.key, desktop.display);
    // Two desktops with the same binding key share one binding; the first gets the card and later
    // ones are passed over.
    if (kept.contains(key)) continue;
    // Reusing the card keeps its name field, focus and half-typed text through the sync. this-> is
    // needed because the local variable hides the method of the same name.
    DesktopCard* card = this->card(key);
    if (!card) card = new DesktopCard(c, &data(), grid_);
    card->setDesktop(desktop);
    kept.emplace(key, card);
    cards.push_back(card);
    order.push_back(key);
  }
  for (auto& [key, card] : cards_) {
    if (card && !kept.contains(key)) {
      // Deletion waits for the event loop, as the sync may have been set off from within the card
      // itself. Hiding it now keeps it from showing until then. Choosing another display drops
      // cards this way too.
      card->hide();
      card->deleteLater();
    }
  }
  cards_ = std::move(kept);
  order_ = std::move(order);
  // Uses the same limit as arrangementFor(): three columns from a width of 600, two at 599.
  grid_->setCards(cards, width() >= kThreeColumns ? 3 : 2);
  grid_->setVisible(!cards.empty());
  empty_->setVisible(cards.empty());

  std::vector<std::string> keys;
  const auto others = c.setsOnOtherDisplays();
  for (const auto& [uuid, pairs] : others) keys.push_back(uuid);
  // The keys are given in the order of others, and the loop below walks others again by index, so
  // line i belongs to display i.
  elsewhereLines_ = elsewhere_->sync(keys, [this](const std::string&) { return new NoteLine(notes_); });
  std::size_t i = 0;
  for (const auto& [uuid, pairs] : others) {
    std::string list;
    // Joins the pairs into one text, such as "Desktop 1 — Work, Desktop 2 — Mail"; the separator
    // is left out before the first.
    for (const auto& [desktop, preset] : pairs) list += (list.empty() ? "" : ", ") + desktop + " — " + preset;
    elsewhereLines_[i++]->setContent(kit::Glyph::monitor, q(t.elsewhere(c.displayTitle(uuid), list)));
  }
  addNote_->setContent(kit::Glyph::info, q(t.addDesktopNote()));
}

}  // namespace mosaro::ui
