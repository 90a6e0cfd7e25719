/*
 * Builds the settings page and the small widgets it is made of. The page's constructor creates the
 * rows without texts, and sync() then writes titles, values and callbacks into them from the
 * controller's config, the engine and the current texts, so a new row needs a part in both places.
 * sync() also calls arrange(), which deals the blocks into one or two columns by the page's width.
 * User actions go the other way, through callbacks into the controller. Menus and sheets answer
 * later, so their handlers hold the page by QPointer and drop the answer if it is gone.
 */
#include "ui/pages/SettingsView.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDialog>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>

#include <cmath>

#include "controller/MosaroController.h"
#include "store/ConfigStore.h"
#include "strings/CurrentTexts.h"
#include "strings/LanguageChoices.h"
#include "ui/kit/ChoiceMenu.h"
#include "ui/kit/GlyphIcon.h"
#include "ui/kit/LanguageChooser.h"
#include "ui/kit/Painting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/Sheet.h"
#include "ui/kit/TextFit.h"
#include "ui/kit/TextLabel.h"
#include "ui/kit/ToggleSwitch.h"
#include "ui/kit/Typography.h"
#include "ui/pages/Hotkeys.h"
#include "ui/pages/WeekStats.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui {

using kit::Palette;
using kit::Role;

// --- small parts ---

PageSection::PageSection(QWidget* parent) : QWidget(parent) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  // No spacing of its own: the gaps between parts are exactly the ones passed to add().
  column_->setSpacing(0);
  title_ = new kit::GroupTitle({}, nullptr, this);
  column_->addWidget(title_);
}

void PageSection::setTitle(const QString& title) { title_->setTitle(title); }

// A gap of zero or less adds no spacer. The layout makes the part a child of this section, which
// is why callers can build groups without a parent.
void PageSection::add(QWidget* part, int gapBefore) {
  if (gapBefore > 0) column_->addSpacing(gapBefore);
  column_->addWidget(part);
}

SwitchRow::SwitchRow(QWidget* parent) : kit::SettingsRow({}, parent) {
  followsNotes(this);
  toggle_ = new kit::ToggleSwitch(false, {});
  setTrailing(toggle_);
}

// Replaces everything the row shows along with its callback, so sync() can call it again and again
// on the same row. The switch gets the title as its accessible label because the visible title
// belongs to the row, not to the switch.
void SwitchRow::setContent(const QString& title, const QString& note, bool value, std::function<void(bool)> onChanged) {
  setTitle(title);
  setNote(note);
  toggle_->setValue(value);
  toggle_->setAccessibleLabel(title);
  toggle_->setOnChanged(std::move(onChanged));
}

ChoiceValue::ChoiceValue(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  label_ = new kit::TextLabel({}, {13}, Role::textSecondary, this);
  row->addWidget(label_, 0, Qt::AlignVCenter);
  auto* chevron = new kit::GlyphIcon(kit::Glyph::chevronDown, 9, this);
  chevron->setColorRole(Role::textSecondary);
  row->addWidget(chevron, 0, Qt::AlignVCenter);
  // Mouse events pass through to the row underneath, whose tap opens the choices. Without this, a
  // click on the value or its chevron would land here, where nothing handles it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ChoiceValue::setText(const QString& text) { label_->setText(text); }
const QString& ChoiceValue::text() const { return label_->text(); }

// --- the recording line ---

RecordingNote::RecordingNote(QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The height depends on how the text wraps, so layouts have to ask heightForWidth() instead of
  // relying on the hint alone.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  line_ = noteLabel(this);
}

// The 4 is the gap above the line and must match the offset in place(): a text 30 high at this
// width makes the note 34 high.
int RecordingNote::heightForWidth(int width) const { return 4 + line_->heightForWidth(width); }

// The height hint is measured at a nominal width of 320; the real height follows from the width
// the layout gives.
QSize RecordingNote::sizeHint() const { return {320, heightForWidth(320)}; }

void RecordingNote::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

// There is no layout inside this widget, so the line is positioned by hand at each resize and each
// text change.
void RecordingNote::place() {
  const int lineHeight = line_->heightForWidth(width());
  line_->setGeometry(0, 4, width(), lineHeight);
}

// A new text may wrap over a different number of lines. updateGeometry() has the parent layout ask
// for the height again, but a resize event follows only if the size really changes, so the line is
// also placed at once.
void RecordingNote::changed() {
  updateGeometry();
  place();
}

// --- appearance tiles ---

namespace {

// The strip at the top of a tile that holds the picture; the label is drawn below it.
constexpr double kPictureHeight = 58;

// A small window in the palette's colours: a title bar over a block, both on the page colour.
void paintMiniWindow(QPainter& painter, const QRectF& area, const Palette& colors) {
  // The palette comes from the caller, not from Palette::current(), so the light tile stays light
  // and the dark one dark whichever theme is in use.
  kit::paintRoundedBox(painter, area, 8, colors[Role::background], colors[Role::border], 1);
  const QRectF inner = area.adjusted(8, 8, -8, -8);
  // The bar takes a fifth of the inner height, at most 8. A tile's picture is 52 high, which
  // leaves 36 inside the margins: the bar is 7.2 and the block, after a gap of 5, gets 23.8.
  const double barHeight = std::min(8.0, inner.height() * 0.2);
  kit::paintRoundedBox(painter, QRectF(inner.left(), inner.top(), inner.width() * 0.6, barHeight), 3,
                       colors[Role::surface]);
  kit::paintRoundedBox(painter, QRectF(inner.left(), inner.top() + barHeight + 5, inner.width(),
                                       inner.height() - barHeight - 5),
                       4, colors[Role::surface]);
}

}  // namespace

AppearanceTile::AppearanceTile(Appearance value, QWidget* parent) : kit::Pressable(parent), value_(value) {
  // The tiles share the row's width, while their height stays at the size hint.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AppearanceTile::setContent(const QString& label, bool selected) {
  // sync() calls this for each tile every time; returning early spares an unchanged tile the
  // repaint.
  if (label == label_ && selected == chosen_) return;
  label_ = label;
  chosen_ = selected;
  setSelected(selected);
  setAccessibleLabel(label);
  update();
}

// Being chosen wins over being hovered, so the accent frame does not change when the pointer moves
// onto the chosen tile.
std::optional<Role> AppearanceTile::frame() const {
  if (chosen_) return Role::accent;
  if (hovered()) return Role::border;
  return std::nullopt;
}

// 84 high in all: 58 for the picture strip, then a gap of 4, 20 for the label and 2 to spare.
// paintContent() relies on the same split.
QSize AppearanceTile::sizeHint() const { return {110, static_cast<int>(kPictureHeight) + 26}; }

kit::AccessibleFacts AppearanceTile::accessibleFacts() const {
  kit::AccessibleFacts facts = Pressable::accessibleFacts();
  facts.role = QAccessible::Button;
  facts.name = label_;
  // A screen reader meets the tile as a button that can be checked, with the choice reported both
  // as checked and as selected.
  facts.checkable = true;
  facts.checked = chosen_;
  facts.selected = chosen_;
  return facts;
}

// The hover and press arguments go unused, because frame() reads the hover state itself.
void AppearanceTile::paintContent(QPainter& painter, bool, bool) {
  painter.setRenderHint(QPainter::Antialiasing);
  // The inset of 3 leaves room for the frame, whose box reaches 2 beyond the picture on each side.
  const QRectF picture(3, 3, width() - 6, kPictureHeight - 6);
  switch (value_) {
    // Following the system is pictured as two halves, light on the left and dark on the right. The
    // fills are square, so a clip rounds their outer corners; it is lifted before the border is
    // drawn, or it would cut into that line.
    case Appearance::system: {
      QPainterPath clip;
      clip.addRoundedRect(picture, 8, 8);
      painter.save();
      painter.setClipPath(clip);
      QRectF left = picture;
      left.setWidth(picture.width() / 2);
      painter.fillRect(left, Palette::light()[Role::background]);
      painter.fillRect(left.translated(left.width(), 0), Palette::dark()[Role::background]);
      painter.restore();
      kit::paintRoundedBox(painter, picture, 8, Qt::transparent, Palette::current()[Role::border], 1);
      break;
    }
    case Appearance::light: paintMiniWindow(painter, picture, Palette::light()); break;
    case Appearance::dark: paintMiniWindow(painter, picture, Palette::dark()); break;
  }
  if (const std::optional<Role> role = frame()) {
    kit::paintRoundedBox(painter, picture.adjusted(-2, -2, 2, 2), 10, Qt::transparent, Palette::current()[*role], 2);
  }
  const QFont font = kit::kitFont(11, chosen_ ? kit::Weight::semibold : kit::Weight::regular);
  painter.setFont(font);
  painter.setPen(Palette::current()[Role::text]);
  const QRectF text(0, kPictureHeight + 4, width(), 20);
  // A label too long for the tile is shortened to the tile's width.
  painter.drawText(text, Qt::AlignHCenter | Qt::AlignVCenter,
                   kit::elided(QFontMetricsF(font), label_, text.width(), this));
}

// --- the language pill ---

LanguagePill::LanguagePill(MosaroController& controller, QWidget* parent)
    : kit::Pressable(parent), controller_(controller) {
  language_ = controller_.language.listen([this] { refresh(); });
  setOnTap([this] {
    // The chooser's answer can come after the pill is destroyed; the pointer then reads null and
    // the choice is dropped.
    QPointer<LanguagePill> self(this);
    MosaroController& c = controller_;
    // The chooser is given the configured setting, an AppLanguage, whereas the pill itself shows
    // the Language in force. The two are separate types and must not be swapped.
    kit::chooseLanguage(this, c.config.language, [&c, self](AppLanguage value) {
      if (self) c.engine.runGuarded([&] { c.setLanguage(value); });
    });
  });
  // Fills in the name at construction, without waiting for a change of language to be announced.
  refresh();
}

void LanguagePill::refresh() {
  // Each language is named in its own script and not translated, so users can find theirs whatever
  // the interface speaks. A value other than Russian reads as English.
  name_ = controller_.language.value() == Language::russian ? QStringLiteral("Русский") : QStringLiteral("English");
  setAccessibleLabel(q(texts().language()) + QStringLiteral(": ") + name_);
  // The pill's width depends on the name, so the layout must ask for the hint again; a repaint
  // alone would keep the old width.
  updateGeometry();
  update();
}

// From left to right: padding 10, globe 13, gap 6, the name, gap 5, chevron 9, padding 10. That is
// 53 plus the name, rounded up: a name 41.3 wide gives 95. paintContent() steps through the same
// numbers, so change both together.
QSize LanguagePill::sizeHint() const {
  const QFontMetricsF metrics(kit::kitFont(12, kit::Weight::medium));
  return {static_cast<int>(std::ceil(10 + 13 + 6 + metrics.horizontalAdvance(name_) + 5 + 9 + 10)), 26};
}

kit::AccessibleFacts LanguagePill::accessibleFacts() const {
  kit::AccessibleFacts facts = Pressable::accessibleFacts();
  facts.role = QAccessible::Button;
  return facts;
}

void LanguagePill::paintContent(QPainter& painter, bool hovered, bool) {
  painter.setRenderHint(QPainter::Antialiasing);
  const Palette& colors = Palette::current();
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  kit::paintRoundedBox(painter, box, box.height() / 2, hovered ? colors[Role::track] : colors[Role::surface],
                       colors[Role::border], 1);
  // x is the left edge of the next part: the globe at 10, the name at 29, then the chevron 5 past
  // the end of the name.
  double x = 10;
  kit::paintGlyph(painter, kit::Glyph::globe, QPointF(x, (height() - 13) / 2.0), 13, colors[Role::textSecondary]);
  x += 13 + 6;
  const QFont font = kit::kitFont(12, kit::Weight::medium);
  painter.setFont(font);
  painter.setPen(colors[Role::text]);
  const double textWidth = QFontMetricsF(font).horizontalAdvance(name_);
  kit::fitsRoom(name_, x + textWidth + 5 + kit::glyphWidth(kit::Glyph::chevronDown, 9), width(), this);
  // drawText() clips to its box, so the box is a point wider than the measured text to keep the
  // last letter whole.
  painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, name_);
  x += textWidth + 5;
  kit::paintGlyph(painter, kit::Glyph::chevronDown, QPointF(x, (height() - 9) / 2.0), 9, colors[Role::textSecondary]);
}

// --- the page ---

namespace {

// The group is made without a parent and gets one when PageSection::add() puts it into a layout.
kit::SettingsGroup* newGroup(std::vector<QWidget*> rows) {
  auto* group = new kit::SettingsGroup(std::move(rows));
  followsNotes(group);
  return group;
}

}  // namespace

// Creates the widgets once, with no texts. The blocks get a parent here but no place in a column:
// that happens in arrange(), on the first sync().
SettingsView::SettingsView(MosaroController& controller, QWidget* parent) : PageView(controller, parent) {
  setObjectName(QStringLiteral("SettingsView"));
  columns_ = new QWidget(content());
  auto* sideBySide = new QHBoxLayout(columns_);
  sideBySide->setContentsMargins(0, 0, 0, 0);
  sideBySide->setSpacing(24);
  auto* leftColumn = new QWidget(columns_);
  left_ = new QVBoxLayout(leftColumn);
  left_->setContentsMargins(0, 0, 0, 0);
  left_->setSpacing(kBlockGap);
  // Both columns have stretch 1 and so share the width evenly. The top alignment keeps the shorter
  // one at its own height instead of spreading its blocks out.
  sideBySide->addWidget(leftColumn, 1, Qt::AlignTop);
  rightColumn_ = new QWidget(columns_);
  right_ = new QVBoxLayout(rightColumn_);
  right_->setContentsMargins(0, 0, 0, 0);
  right_->setSpacing(kBlockGap);
  sideBySide->addWidget(rightColumn_, 1, Qt::AlignTop);
  column()->addWidget(columns_);
  // Takes the height left over on a tall page, so the blocks stay at the top.
  column()->addStretch(1);

  // Appearance and language.
  appearance_ = new PageSection(leftColumn);
  auto* tiles = new QWidget();
  auto* tileRow = new QHBoxLayout(tiles);
  tileRow->setContentsMargins(12, 12, 12, 10);
  tileRow->setSpacing(12);
  for (const Appearance value : {Appearance::system, Appearance::light, Appearance::dark}) {
    auto* tile = new AppearanceTile(value, tiles);
    // The enum's value is the index here, in tile() and in the label array in sync(), so the three
    // appearances have to number 0 to 2.
    tiles_[static_cast<int>(value)] = tile;
    tileRow->addWidget(tile, 1);
  }
  appearance_->add(newGroup({tiles}));
  languageRow_ = new kit::SettingsRow();
  followsNotes(languageRow_);
  languageValue_ = new ChoiceValue();
  languageRow_->setTrailing(languageValue_);
  appearance_->add(newGroup({languageRow_}), 10);

  // Windows.
  windows_ = new PageSection(leftColumn);
  smoothMoves_ = new SwitchRow();
  auto* recording = new RecordingNote();
  recording_ = recording;
  recordingLine_ = recording->line();
  // The note sits inside the smooth-moves row, not in a row of its own, so hiding it leaves no
  // empty row in the group.
  smoothMoves_->setBelow(recording_);
  dividers_ = new SwitchRow();
  liveResize_ = new SwitchRow();
  gestureHints_ = new SwitchRow();
  autoMeasure_ = new SwitchRow();
  tabBar_ = new kit::SettingsRow();
  followsNotes(tabBar_);
  tabBarValue_ = new ChoiceValue();
  tabBar_->setTrailing(tabBarValue_);
  // No switch for the system's edge tiling: window managers keep their own snapping settings.
  autoMode_ = new SwitchRow();
  // The order in this list is the order on the page.
  windows_->add(newGroup({smoothMoves_, dividers_, liveResize_, gestureHints_, autoMeasure_, tabBar_, autoMode_}));

  startup_ = new PageSection(leftColumn);
  login_ = new SwitchRow();
  startup_->add(newGroup({login_}));

  updatesSection_ = new PageSection(leftColumn);
  updates_ = new kit::SettingsRow();
  followsNotes(updates_);
  updateButton_ = new kit::PushButton();
  updateButton_->setCompact(true);
  updates_->setTrailing(updateButton_);
  updatesSection_->add(newGroup({updates_}));

  links_ = new PageSection(leftColumn);
  command_ = new kit::SettingsRow();
  followsNotes(command_);
  // Below the note rather than beside it: the note needs the row's width in a column of two.
  auto* commandButtons = new QWidget();
  auto* buttonRow = new QHBoxLayout(commandButtons);
  buttonRow->setContentsMargins(0, 8, 0, 0);
  showCommand_ = new kit::PushButton();
  showCommand_->setCompact(true);
  showCommand_->setKind(kit::ButtonKind::secondary);
  buttonRow->addWidget(showCommand_);
  // The stretch takes the rest of the row, so the button keeps its natural width at the left.
  buttonRow->addStretch(1);
  command_->setBelow(commandButtons);
  links_->add(newGroup({command_}));

  // Receives the controller directly and is a block by itself, without a PageSection around it;
  // sync() below writes nothing into it.
  hotkeys_ = new Hotkeys(controller, rightColumn_);

  appTime_ = new PageSection(rightColumn_);
  count_ = new SwitchRow();
  weekStats_ = new kit::SettingsRow();
  followsNotes(weekStats_);
  weekStats_->setTrailing(new kit::Disclosure());
  appTime_->add(newGroup({count_, weekStats_}));
}

// Called from this destructor so that it runs while the page's own members still exist, before
// QWidget's destructor deletes the remaining children.
SettingsView::~SettingsView() { releaseChildren(); }

// arrange() splits the blocks by their position in this array, so inserting or moving one also
// means checking the index used there.
std::array<QWidget*, 7> SettingsView::blocks() const {
  return {appearance_, windows_, startup_, updatesSection_, links_, hotkeys_, appTime_};
}

void SettingsView::arrange(bool twoColumns) {
  // twoColumns_ starts out false, which looks like a finished one-column page. arranged_ tells the
  // first call apart; without it a narrow page would return here and never place its blocks.
  if (arranged_ && twoColumns == twoColumns_) return;
  arranged_ = true;
  twoColumns_ = twoColumns;
  // A block may be in either layout, or in neither on the first call. Removing a widget from a
  // layout that does not hold it does nothing, and removal does not delete the widget.
  for (QWidget* block : blocks()) {
    left_->removeWidget(block);
    right_->removeWidget(block);
  }
  const std::array<QWidget*, 7> all = blocks();
  for (std::size_t i = 0; i < all.size(); ++i) {
    // With two columns, blocks 0 to 4 go left and 5 and 6, the shortcuts and the time in apps, go
    // right. With one column all seven go left in the same order.
    QVBoxLayout* into = twoColumns && i >= 5 ? right_ : left_;
    into->addWidget(all[i]);
    // Moving to the other column changes the block's parent, and Qt hides a widget when its parent
    // changes, so it has to be shown again.
    all[i]->show();
  }
  // A box layout skips hidden widgets and the spacing beside them, so the left column gets the
  // full width.
  rightColumn_->setVisible(twoColumns);
}

// Can run any number of times: it creates no rows, only overwrites texts and values and replaces
// callbacks on the existing ones. The callbacks outlive this call, so they capture values or the
// controller, not the local texts.
void SettingsView::sync() {
  MosaroController& c = controller();
  const Texts& t = texts();
  const MosaroConfig& config = c.config;
  // The same threshold as arrangementFor(): a page 700 wide gets two columns, one 699 wide gets
  // one.
  arrange(width() >= kTwoColumns);

  // Appearance and language.
  appearance_->setTitle(q(t.appearance()));
  // Listed in the order of the Appearance values, since each tile picks its label by that number.
  const std::array<std::string, 3> tileLabels{t.asSystem(), t.light(), t.dark()};
  for (AppearanceTile* tile : tiles_) {
    tile->setContent(q(tileLabels[static_cast<int>(tile->value())]), tile->value() == config.appearance);
    tile->setOnTap(act([&c, value = tile->value()] { c.setAppearance(value); }));
  }
  languageRow_->setTitle(q(t.language()));
  for (const LanguageChoice& choice : languageChoices()) {
    // Should no choice match the setting, the row keeps the text it had.
    if (choice.value == config.language) languageValue_->setText(q(choice.label));
  }
  languageRow_->setOnTap(act([this] { chooseLanguage(); }));

  // Windows.
  windows_->setTitle(q(t.windows()));
  smoothMoves_->setContent(q(t.smoothMoves()), q(t.smoothMovesNote()), config.animate,
                           guarded([&c](bool on) { c.setAnimate(on); }));
  recording_->setVisible(config.animate);
  if (config.animate) {
    // Read from the system at every build: the permission can come or go while the page is open.
    const bool allowed = c.engine.screenCaptureAllowed();
    recordingLine_->setText(q(allowed ? t.recordingAllowed() : t.recordingNeeded()));
    recordingLine_->setColorRole(allowed ? Role::success : Role::danger);
    // Must follow setText(), because the note's height is worked out from the new text.
    static_cast<RecordingNote*>(recording_)->changed();
  }
  dividers_->setContent(q(t.dividers()), q(t.dividersNote()), config.dividers,
                        guarded([&c](bool on) { c.setDividers(on); }));
  liveResize_->setContent(q(t.liveResize()), q(t.liveResizeNote()), config.liveDrag,
                          guarded([&c](bool on) { c.setLiveDrag(on); }));
  gestureHints_->setContent(q(t.gestureHints()), q(t.gestureHintsNote()), config.gestureHints,
                            guarded([&c](bool on) { c.setGestureHints(on); }));
  autoMeasure_->setContent(q(t.autoMeasure()), q(t.autoMeasureNote()), config.autoMeasure,
                           guarded([&c](bool on) { c.setAutoMeasure(on); }));
  tabBar_->setTitle(q(t.tabBar()));
  tabBar_->setNote(q(t.tabBarNote()));
  switch (config.tabBar) {
    case TabBarPlacement::lastUsed: tabBarValue_->setText(q(t.tabBarLastUsed())); break;
    case TabBarPlacement::inside: tabBarValue_->setText(q(t.tabBarInside())); break;
    case TabBarPlacement::outside: tabBarValue_->setText(q(t.tabBarOutside())); break;
  }
  tabBar_->setOnTap(act([this] { chooseTabBar(); }));
  autoMode_->setContent(q(t.autoMode()), q(t.autoModeNote()), config.autoMode,
                        guarded([&c](bool on) { c.setAutoMode(on); }));

  // Startup.
  startup_->setTitle(q(t.launch()));
  // Unlike the other switches, this one shows what the engine reports and not a value from the
  // config.
  login_->setContent(q(accountTexts().launchAtLogin()), q(t.launchAtLoginNote()), c.engine.launchAtLogin(),
                     guarded([&c](bool on) { c.setLaunchAtLogin(on); }));

  // Updates.
  updatesSection_->setTitle(q(t.updates()));
  const BuildInfo& build = c.buildInfo;
  // An empty label counts as no update, the same as a missing one.
  const bool announced = c.updateLabel && !c.updateLabel->empty();
  updates_->setTitle(q(t.version(build.version, build.build)));
  // The order of the tests matters: a build with updates turned off says so even if a label is
  // set; after that a ready update goes before the general note.
  updates_->setNote(q(!build.updates ? t.updatesOffNote() : announced ? t.updateReadyNote(*c.updateLabel) : t.updatesNote()));
  updateButton_->setLabel(q(announced ? t.update() : t.checkNow()));
  updateButton_->setAccessibleLabel(updateButton_->label());
  updateButton_->setKind(announced ? kit::ButtonKind::primary : kit::ButtonKind::secondary);
  // A build without updates gets an empty callback, so pressing the button starts no check.
  updateButton_->setOnPressed(build.updates ? act([&c] { c.checkForUpdates(); }) : kit::Pressable::Tap());

  // Command links: the toast of a link turned away sends the user here.
  links_->setTitle(q(t.commandLinks()));
  const std::string script = c.store.folder() + "/mosaro";
  command_->setTitle(q(t.mosaroCommand()));
  command_->setNote(q(t.mosaroCommandNote(script)));
  showCommand_->setLabel(q(accountTexts().showInFinder()));
  showCommand_->setAccessibleLabel(showCommand_->label());
  showCommand_->setOnPressed(act([this, script] {
    // If the host does not provide the function, the error is logged here and goes no further, and
    // the press has no other effect.
    try {
      revealInFileManager_(script.c_str());
    } catch (const MissingHostFunction& error) {
      controller().engine.log(std::string("Mosaro: ") + error.what());
    }
  }));
  if (c.takeLinksHelp()) revealLinks();

  // Time in apps.
  appTime_->setTitle(q(t.appTime()));
  // The setting is optional; one that was never set shows as off.
  count_->setContent(q(t.countAppTime()), q(t.countAppTimeNote()), config.usageTracking.value_or(false),
                     guarded([&c](bool on) { c.setUsageTracking(on); }));
  weekStats_->setTitle(q(t.weekStats()));
  weekStats_->setOnTap(act([this] { openWeekStats(); }));
}

void SettingsView::showEvent(QShowEvent* event) {
  PageView::showEvent(event);
  // Carries out a request that came while the page was hidden.
  if (revealLinks_) revealLinks();
}

// The flag keeps the request until it can be met. On a hidden page the call stops after setting
// it, and showEvent() calls again. On a visible page the scroll waits until the page is drawn.
void SettingsView::revealLinks() {
  revealLinks_ = true;
  if (!isVisible()) return;
  whenDrawn([this] {
    // Checked again because things may have changed during the wait. If two calls queued up, the
    // first clears the flag and the second stops here; if the page was hidden, the flag stays set
    // for the next showEvent().
    if (!revealLinks_ || !isVisible()) return;
    revealLinks_ = false;
    // The scroll area learns the page's height from the layouts' posted requests.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The margin of kPadding above and below keeps the section off the edge of the view.
    scrollArea()->ensureWidgetVisible(links_, 0, kPadding);
  });
}

void SettingsView::chooseLanguage() {
  // The page may be closed before a language is picked; the choice is then dropped.
  QPointer<SettingsView> self(this);
  MosaroController& c = controller();
  kit::chooseLanguage(languageValue_, c.config.language, [self](AppLanguage value) {
    if (self) self->runGuarded([&] { self->controller().setLanguage(value); });
  });
}

void SettingsView::chooseTabBar() {
  const Texts& t = texts();
  const std::vector<std::pair<TabBarPlacement, QString>> items{
      {TabBarPlacement::lastUsed, q(t.tabBarLastUsed())},
      {TabBarPlacement::inside, q(t.tabBarInside())},
      {TabBarPlacement::outside, q(t.tabBarOutside())},
  };
  QPointer<SettingsView> self(this);
  // The menu opens at the row's value, with the current placement passed along. The result arrives
  // later, in the continuation.
  kit::showChoiceMenu<TabBarPlacement>(tabBarValue_, items, controller().config.tabBar)
      .then([self](const Pending<std::optional<TabBarPlacement>>& done) {
        // An empty result means no placement was picked, and the setting stays as it is.
        if (!self || !done.get()) return;
        const TabBarPlacement chosen = *done.get();
        self->runGuarded([&] {
          // Compared with the setting as it is now, not as it was when the menu opened.
          if (chosen != self->controller().config.tabBar) self->controller().setTabBar(chosen);
        });
      });
}

void SettingsView::openWeekStats() {
  // A second tap while the sheet is open does nothing, so sheets cannot stack up.
  if (sheetOpen_) return;
  sheetOpen_ = true;
  QPointer<SettingsView> self(this);
  MosaroController& c = controller();
  kit::showSheet<bool>(
      this, [&c](const kit::SheetCloser<bool>& closer) { return new WeekStats(c, [closer] { closer.dismiss(); }); },
      kSheetWidth)
      .then([self](const Pending<std::optional<bool>>&) {
        // Runs however the sheet ended, as its result is not looked at. Without this reset the row
        // would open the sheet only once.
        if (self) self->sheetOpen_ = false;
      });
}

}  // namespace mosaro::ui
