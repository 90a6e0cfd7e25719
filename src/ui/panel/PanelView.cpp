/*
 * Shows the panel: a scrolling column with notices, the current desktop's screens, the other
 * presets, actions for the active window and a footer. The constructor builds the sections once
 * with empty texts; sync then refreshes texts, visibility and callbacks from the controller, one
 * helper per larger section. User actions go back to the controller through wrapped callbacks that
 * capture ids by value, because the lists they came from may change before a press. The column's
 * height is measured after changes and reported to the controller when it differs from the last
 * one reported.
 */
#include "ui/panel/PanelView.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPointer>
#include <QPainter>
#include <QScrollArea>

#include <array>
#include <cmath>

#include "controller/MosaroController.h"
#include "model/QuickAction.h"
#include "strings/CurrentTexts.h"
#include "ui/kit/AppIcon.h"
#include "ui/kit/ChoiceMenu.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PresetDrawing.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/TabOrder.h"
#include "ui/kit/TextLabel.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ToggleSwitch.h"
#include "ui/onboarding/AccountBanner.h"
#include "ui/panel/PanelParts.h"
#include "ui/panel/PresetRows.h"
#include "ui/panel/QuickActions.h"
#include "ui/panel/ScreenRows.h"
#include "ui/views/ControllerData.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui {
namespace {

using kit::Glyph;
using kit::Role;

// The panel's quick actions in their order, with their glyphs and labels.
struct MoveSpec {
  QuickAction action;
  Glyph glyph;
  std::string (Texts::*label)() const;
};
// The position in this table is also the button's position in the grid: the constructor copies the
// glyphs by index and syncActiveWindow updates the buttons by the same index. Labels are stored as
// member pointers, so the text is looked up in the current language at each sync.
constexpr std::array<MoveSpec, 6> kMoves{{
    {QuickAction::leftHalf, Glyph::leftHalf, &Texts::leftHalf},
    {QuickAction::rightHalf, Glyph::rightHalf, &Texts::rightHalf},
    {QuickAction::maximize, Glyph::maximize, &Texts::fullScreen},
    {QuickAction::center, Glyph::center, &Texts::centered},
    {QuickAction::nextDisplay, Glyph::otherScreen, &Texts::otherScreen},
    {QuickAction::restore, Glyph::restore, &Texts::asBefore},
}};

// The hot key id of a quick action: its place among all actions, from 1.
int hotkeyIdOf(QuickAction action) { return static_cast<int>(action) + 1; }

// Returns null when no screen has that uuid. The pointer leads into the controller's list, so use
// it at once and look the screen up again in a later callback.
const ScreenInfo* screenNamed(const MosaroController& c, const std::string& uuid) {
  for (const ScreenInfo& screen : c.screens) {
    if (screen.uuid == uuid) return &screen;
  }
  return nullptr;
}

// Asks whether the preset is new only once a draft is known to exist; a preset without a draft
// gets no mark.
DraftMark draftOf(const MosaroController& c, const std::string& id) {
  if (!c.hasDraft(id)) return DraftMark::none;
  return c.isNewSet(id) ? DraftMark::isNew : DraftMark::changed;
}

// The screens with the main one first and the others in their order.
std::vector<const ScreenInfo*> screensMainFirst(const MosaroController& c) {
  // Two passes keep the relative order: A, B (main), C becomes B, A, C. The pointers lead into the
  // controller's list and must not outlive the sync that asked for them.
  std::vector<const ScreenInfo*> ordered;
  for (const ScreenInfo& screen : c.screens) {
    if (screen.main) ordered.push_back(&screen);
  }
  for (const ScreenInfo& screen : c.screens) {
    if (!screen.main) ordered.push_back(&screen);
  }
  return ordered;
}

// The label starts empty and is set during sync. The parent may be null when the button is handed
// to another widget afterwards.
kit::PushButton* compactButton(kit::ButtonKind kind, std::optional<Glyph> glyph, QWidget* parent) {
  auto* button = new kit::PushButton({}, {}, kind, parent);
  button->setCompact(true);
  button->setGlyph(glyph);
  return button;
}

void label(kit::PushButton* button, const std::string& text) {
  button->setLabel(q(text));
  button->setAccessibleLabel(q(text));
}

}  // namespace

// Builds the fixed skeleton of the panel. Screens and preset rows are the variable parts, created
// on demand by the two KeyedChildren members during a sync.
PanelView::PanelView(MosaroController& controller, QWidget* parent) : ControllerView(controller, parent) {
  setObjectName(QStringLiteral("PanelView"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  kit::setUpScrollingColumn(*scroll_);
  // Scrolled by the wheel and the keyboard; like the panel's glass, it shows no bar of its own.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll_);

  // Has no parent yet; it is handed to the scroll area at the end, once its sections are in place.
  column_ = new QWidget();
  column_->setObjectName(QStringLiteral("PanelColumn"));
  column_->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(column_);
  column->setContentsMargins(kMargin, kMargin, kMargin, 12);
  column->setSpacing(0);
  buildHeader(column);
  column->addWidget(new AccountBanner(column_));

  // The notice gets its parent from the Spaced around it. Sync shows and hides that wrapper, so
  // the 12 points above the notice go with it.
  accessNotice_ = new Notice();
  accessNotice_->setObjectName(QStringLiteral("accessNotice"));
  accessPlace_ = new Spaced(12, accessNotice_, column_);
  column->addWidget(accessPlace_);
  updateNotice_ = new Notice();
  updateNotice_->setObjectName(QStringLiteral("updateNotice"));
  updatePlace_ = new Spaced(12, updateNotice_, column_);
  column->addWidget(updatePlace_);

  // This desktop.
  auto* desktop = new Card();
  desktop->setObjectName(QStringLiteral("thisDesktop"));
  auto* titleRow = new QHBoxLayout();
  titleRow->setSpacing(8);
  desktopTitle_ = new kit::TextLabel({}, {13, kit::Weight::semibold}, Role::text, desktop);
  // The title gives way first: its width hint is ignored, so a long desktop name cannot push the
  // status or the switch out of the row.
  desktopTitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  titleRow->addWidget(desktopTitle_, 1);
  desktopStatus_ = new kit::TextLabel({}, {12}, Role::textSecondary, desktop);
  titleRow->addWidget(desktopStatus_);
  presetsSwitch_ = new kit::ToggleSwitch(false, {}, desktop);
  titleRow->addWidget(presetsSwitch_, 0, Qt::AlignVCenter);
  // The switch is taller than the title's line: the row keeps its height when the switch comes and goes,
  // so the screens below do not jump.
  desktopTitle_->setMinimumHeight(presetsSwitch_->sizeHint().height());
  desktop->body()->addLayout(titleRow);
  auto* screenList = new QVBoxLayout();
  screenList->setContentsMargins(0, 10, 0, 0);
  screenList->setSpacing(10);
  desktop->body()->addLayout(screenList);
  screens_ = std::make_unique<KeyedChildren<ScreenRow>>(screenList, 0);
  builtinOff_ = new ScreenCaption();
  builtinOffPlace_ = new Spaced(10, builtinOff_, desktop);
  desktop->body()->addWidget(builtinOffPlace_);
  column->addWidget(new Spaced(12, desktop, column_));

  // Other presets.
  auto* other = new QWidget();
  other->setObjectName(QStringLiteral("otherPresets"));
  auto* otherBox = new QVBoxLayout(other);
  otherBox->setContentsMargins(0, 0, 0, 0);
  otherBox->setSpacing(0);
  otherLabel_ = new SectionLabel(other);
  // Needs no parent here, as setTrailing passes it to the section label.
  smartButton_ = compactButton(kit::ButtonKind::soft, Glyph::smartPreset, nullptr);
  otherLabel_->setTrailing(smartButton_);
  otherBox->addWidget(otherLabel_);
  // A widget instead of layout spacing, so that the gap can be hidden when nothing follows the
  // caption.
  otherGap_ = new QWidget(other);
  otherGap_->setFixedHeight(8);
  otherBox->addWidget(otherGap_);
  noPresetsCard_ = new Card(Card::Fill::panel, other);
  noPresetsText_ = new kit::TextLabel({}, {13}, Role::textSecondary, noPresetsCard_);
  noPresetsText_->setMaxLines(0);
  noPresetsCard_->body()->addWidget(noPresetsText_);
  otherBox->addWidget(noPresetsCard_);
  rowsCard_ = new Card(Card::Fill::panel, other);
  rowsCard_->setObjectName(QStringLiteral("presetRows"));
  // Drops the card's usual padding of 12 so that the rows reach its edges; the card's clipping
  // still rounds the outer corners.
  rowsCard_->body()->setContentsMargins(0, 0, 0, 0);
  rows_ = std::make_unique<KeyedChildren<PresetRow>>(rowsCard_->body(), 0);
  // Shares the layout with the preset rows but is not one of the keyed children, so
  // syncOtherPresets shows or hides it by itself.
  allPresets_ = new AllPresetsRow(rowsCard_);
  rowsCard_->body()->addWidget(allPresets_);
  otherBox->addWidget(rowsCard_);
  column->addWidget(new Spaced(14, other, column_));

  // The active window.
  auto* active = new QWidget();
  active->setObjectName(QStringLiteral("activeWindow"));
  auto* activeBox = new QVBoxLayout(active);
  activeBox->setContentsMargins(0, 0, 0, 0);
  activeBox->setSpacing(8);
  activeLabel_ = new SectionLabel(active);
  // Holds both variants of the trailing text, the focused window's icon, name and title and the
  // note that there is none. syncActiveWindow switches between them by visibility.
  focusInfo_ = new QWidget();
  auto* focusRow = new QHBoxLayout(focusInfo_);
  focusRow->setContentsMargins(0, 0, 0, 0);
  focusRow->setSpacing(5);
  focusIcon_ = new kit::AppIcon(&data(), {}, 16, focusInfo_);
  focusRow->addWidget(focusIcon_, 0, Qt::AlignVCenter);
  focusApp_ = new kit::TextLabel({}, {12, kit::Weight::medium}, Role::text, focusInfo_);
  focusRow->addWidget(focusApp_, 0, Qt::AlignVCenter);
  focusTitle_ = new kit::TextLabel({}, {12}, Role::textSecondary, focusInfo_);
  focusRow->addWidget(focusTitle_, 1, Qt::AlignVCenter);
  noFocus_ = new kit::TextLabel({}, {12}, Role::textSecondary, focusInfo_);
  focusRow->addWidget(noFocus_, 0, Qt::AlignVCenter);
  // Limits a long window title so that it does not take over the caption's row.
  focusInfo_->setMaximumWidth(240);
  activeLabel_->setTrailing(focusInfo_);
  activeBox->addWidget(activeLabel_);
  std::array<Glyph, 6> glyphs{};
  for (std::size_t i = 0; i < kMoves.size(); ++i) glyphs[i] = kMoves[i].glyph;
  moves_ = new MoveGrid(glyphs, active);
  activeBox->addWidget(moves_);
  column->addWidget(new Spaced(14, active, column_));

  // Footer.
  auto* footer = new QWidget();
  footer->setObjectName(QStringLiteral("footer"));
  auto* footerBox = new QVBoxLayout(footer);
  footerBox->setContentsMargins(0, 0, 0, 0);
  footerBox->setSpacing(8);
  footerBox->addWidget(new Rule(footer));
  auto* footerRow = new QHBoxLayout();
  settingsButton_ = compactButton(kit::ButtonKind::plain, Glyph::settings, footer);
  quitButton_ = compactButton(kit::ButtonKind::quiet, Glyph::power, footer);
  footerRow->addWidget(settingsButton_);
  footerRow->addStretch(1);
  footerRow->addWidget(quitButton_);
  footerBox->addLayout(footerRow);
  column->addWidget(new Spaced(10, footer, column_));
  column->addStretch(1);

  // Not filled by the scroll area: the panel's own background, rounded in a see-through window, shows.
  kit::setScrollingContent(*scroll_, column_);
  // Layout requests are delivered to the column and not to this view, so eventFilter is the place
  // where they can be noticed.
  column_->installEventFilter(this);
  // paintEvent reads the background colour when it paints, so a theme change calls for a repaint
  // of this widget.
  kit::Theme::subscribe(this, [this] { QWidget::update(); });
}

// Called here while the members still exist; Qt deletes remaining child widgets later, in the base
// destructor.
PanelView::~PanelView() { releaseChildren(); }

// Just the editor button is kept in a member, as sync has to label it. The name beside the logo is
// a fixed text and is not translated.
void PanelView::buildHeader(QVBoxLayout* column) {
  auto* header = new QWidget(column_);
  header->setObjectName(QStringLiteral("header"));
  header->setFixedHeight(28);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(new Logo(header), 0, Qt::AlignVCenter);
  row->addWidget(new kit::TextLabel(QStringLiteral("Mosaro"), {15, kit::Weight::semibold}, Role::text, header), 0,
                 Qt::AlignVCenter);
  row->addStretch(1);
  editorButton_ = compactButton(kit::ButtonKind::secondary, Glyph::presets, header);
  row->addWidget(editorButton_, 0, Qt::AlignVCenter);
  column->addWidget(header);
}

// Runs again whenever the panel is refreshed, so each step must set the full state of its widgets,
// including turning things off. The callbacks hold the controller by reference, which therefore
// has to outlive them.
void PanelView::sync() {
  MosaroController& c = controller();
  const Texts& t = texts();

  label(editorButton_, t.editor());
  editorButton_->setOnPressed(act([&c] { c.openEditor(); }));

  // A notice is filled before it is shown, so it cannot appear with an old text. While it is
  // hidden its content is left alone.
  if (!c.trusted) {
    accessNotice_->setContent(q(t.accessTitle()), q(t.accessNote()), q(t.allow()), act([&c] { c.requestAccess(); }));
  }
  accessPlace_->setVisible(!c.trusted);
  if (c.updateLabel) {
    updateNotice_->setContent(q(t.updateTitle(*c.updateLabel)), q(t.updateNote()), q(t.update()),
                          act([&c] { c.checkForUpdates(); }));
  }
  updatePlace_->setVisible(c.updateLabel.has_value());

  syncThisDesktop();
  syncOtherPresets();
  syncActiveWindow();

  label(settingsButton_, t.settingsEllipsis());
  settingsButton_->setOnPressed(act([&c] { c.openEditor(std::string("settings")); }));
  label(quitButton_, t.quit());
  quitButton_->setOnPressed(act([&c] { c.quit(); }));
}

// Fills the desktop card from top to bottom: the title with its switch, one row per screen with
// the main one first, and the caption for a built-in display that is turned off.
void PanelView::syncThisDesktop() {
  MosaroController& c = controller();
  const Texts& t = texts();

  // Holds a copy instead of a pointer, so it stays valid after the loop even if userDesktops
  // returns a temporary list. Without a current desktop the title falls back to a general text.
  std::optional<DesktopInfo> desktop;
  for (const DesktopInfo& candidate : c.userDesktops()) {
    if (candidate.current) {
      desktop = candidate;
      break;
    }
  }
  desktopTitle_->setText(q(desktop ? c.desktopName(*desktop) : t.thisDesktop()));
  const bool anyActive = !c.activeLayouts.empty();
  // Three states follow from these two flags: a preset is active (switch shown, on), none is
  // active but the last ones can be restored (switch shown, off), or neither (switch hidden).
  const bool restorable = !anyActive && c.canRestoreLayouts();
  desktopStatus_->setText(q(anyActive ? t.presetOn() : restorable ? t.presetOff() : t.noPreset()));
  presetsSwitch_->setVisible(anyActive || restorable);
  presetsSwitch_->setValue(anyActive);
  presetsSwitch_->setAccessibleLabel(q(t.presetOn()));
  presetsSwitch_->setOnChanged(guarded([&c](bool on) {
    if (on) {
      c.restoreLayouts();
    } else {
      c.clearLayouts();
    }
  }));

  const DisplayStatus& status = c.displayStatus;
  const std::vector<const ScreenInfo*> ordered = screensMainFirst(c);
  std::vector<std::string> keys;
  for (const ScreenInfo* screen : ordered) keys.push_back(screen->uuid);
  // Rows are keyed by screen uuid, and the loop below expects them in the order of the keys, so
  // that rows[i] belongs to ordered[i].
  const std::vector<ScreenRow*> rows = screens_->sync(keys, [this](const std::string&) { return new ScreenRow(&data()); });
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ScreenInfo& screen = *ordered[i];
    ScreenRow* row = rows[i];
    QString detail;
    if (const std::optional<DisplayMode> mode = c.currentMode(screen)) {
      detail = QStringLiteral("%1 × %2").arg(mode->w).arg(mode->h);
    }
    std::optional<ScreenCaption::Switch> toggle;
    // A built-in screen with no external one online gets no switch unless the status already
    // reports it disabled. The callback ignores the switch's value and simply toggles, since the
    // controller knows the current state.
    if (screen.builtin && status.available && (status.builtinDisabled || status.externalOnline)) {
      toggle = ScreenCaption::Switch{true, q(t.builtInSwitch()), guarded([&c](bool) { c.toggleBuiltinDisplay(); })};
    }
    // The built-in screen shows its resolution as plain text; another screen's opens the menu of modes,
    // where it has another mode to offer (as on the Displays page): a menu of the current mode alone would
    // change nothing.
    kit::Pressable::Tap pickMode;
    const bool choice = !screen.builtin && c.modeChoices(screen).size() > 1;
    // Captures the uuid and not the screen: the controller's list may have changed by the time of
    // the press, and openModes looks the screen up again.
    if (choice) pickMode = act([this, row, uuid = screen.uuid] { openModes(uuid, row->caption()->detail()); });
    row->caption()->setContent(screen.builtin ? Glyph::builtIn : Glyph::monitor, q(screen.name), detail,
                               std::move(pickMode), toggle);
    setTip(row->caption()->detail(), choice ? q(t.resolution()) : QString());

    const Layout* preset = nullptr;
    // The preset stays null both when the screen has no active layout and when its id no longer
    // leads to a preset; the row is then shown without one.
    if (const std::string* id = c.activeLayouts.find(screen.uuid)) preset = c.layoutById(*id);
    double aspect = 0;
    std::function<void()> open;
    if (preset) {
      const Bounds area = kit::layoutScreenArea(data(), *preset);
      // Height divided by width, so an area of 1920 by 1080 gives 0.5625. It stays 0 when there is
      // no preset.
      aspect = area.h / area.w;
      open = act([&c, id = preset->id] { c.openEditor(std::nullopt, id); });
    }
    // A copy of the id for the draft callbacks, which must not depend on the preset pointer
    // staying valid after this sync.
    const std::string id = preset ? preset->id : std::string();
    row->showPreset(preset, aspect, preset ? draftOf(c, id) : DraftMark::none, std::move(open),
                    act([&c, id] { c.keepDraft(id); }), act([&c, id] { c.revertDraft(id); }));
  }

  const bool builtinOff = status.available && status.builtinDisabled;
  if (builtinOff) {
    // The switch stands at off here and uses the same toggle as the one in a screen's row. An
    // empty action is passed because there is no mode to pick.
    builtinOff_->setContent(Glyph::builtIn, q(t.builtInDisplay()), q(t.builtInOff()), nullptr,
                            ScreenCaption::Switch{false, q(t.builtInSwitch()), guarded([&c](bool) { c.toggleBuiltinDisplay(); })});
  }
  builtinOffPlace_->setVisible(builtinOff);
}

// Opens the menu of display modes at the anchor and applies the choice later, when the menu
// closes. Returns without a menu if the screen is gone or has no modes.
void PanelView::openModes(const std::string& screenUuid, QWidget* anchor) {
  MosaroController& c = controller();
  const ScreenInfo* screen = screenNamed(c, screenUuid);
  if (!screen) return;
  const std::vector<DisplayMode> choices = c.modeChoices(*screen);
  if (choices.empty()) return;
  const std::optional<DisplayMode> current = c.currentMode(*screen);
  std::vector<std::pair<std::size_t, QString>> items;
  std::optional<std::size_t> selected;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const DisplayMode& mode = choices[i];
    QString label = q(mode.label());
    // A mode is marked when its pixel width does not exceed its width in points: 2880 pixels for
    // 1440 points stays unmarked, 1920 for 1920 gets the suffix.
    if (!(mode.pw > mode.w)) label += QStringLiteral(" · ") + q(texts().notRetina());
    items.emplace_back(i, label);
    // Modes are compared by choice key, and the first match wins. No entry is preselected when the
    // current mode is unknown or not in the list.
    if (!selected && current && mode.choiceKey() == current->choiceKey()) selected = i;
  }
  // Turns null if the panel is destroyed while the menu is open; the continuation tests it before
  // touching any member.
  QPointer<PanelView> self(this);
  // The modes are copied into the continuation, so the chosen index still refers to the list the
  // menu showed. An empty result means nothing was picked.
  kit::showChoiceMenu(anchor, items, selected).then([self, screenUuid, choices](const Pending<std::optional<std::size_t>>& done) {
    if (!self || !done.get()) return;
    const DisplayMode mode = choices[*done.get()];
    self->runGuarded([&] {
      MosaroController& c = self->controller();
      // The screen may have gone while the menu was open.
      if (const ScreenInfo* screen = screenNamed(c, screenUuid)) c.setDisplayMode(*screen, mode);
    });
  });
}

// Covers three cases: with no presets at all a note is shown, with inactive presets their rows,
// and with each preset active neither of them, so that the caption and its button stand alone.
void PanelView::syncOtherPresets() {
  MosaroController& c = controller();
  const Texts& t = texts();

  otherLabel_->setText(q(t.otherPreset()));
  label(smartButton_, t.smartPreset());
  // Without access the button gets an empty action, while its label and tip stay in place.
  smartButton_->setOnPressed(c.trusted ? act([&c] { c.autoArrangeFromPanel(); }) : kit::Pressable::Tap());
  setTip(smartButton_, hotkeyTip(c.hotkeys.autoArrange(), c.hotkeyConflicts));

  // Presets not active on any screen, with their places in the whole list.
  std::vector<std::pair<std::size_t, const Layout*>> others;
  // The index in the whole list is kept beside the preset because the hot keys below are numbered
  // by it, not by the row.
  for (std::size_t i = 0; i < c.config.layouts.size(); ++i) {
    const Layout& preset = c.config.layouts[i];
    if (!c.isActive(preset.id)) others.emplace_back(i, &preset);
  }

  const bool none = c.config.layouts.empty();
  noPresetsCard_->setVisible(none);
  if (none) noPresetsText_->setText(q(t.noPresetsYet()));
  rowsCard_->setVisible(!none && !others.empty());
  otherGap_->setVisible(none || !others.empty());

  std::vector<std::string> keys;
  // Limits the rows; the All Presets row below appears when more than this many are inactive.
  const std::size_t shown = std::min(others.size(), kRowsShown);
  for (std::size_t i = 0; i < shown; ++i) keys.push_back(others[i].second->id);
  const std::vector<PresetRow*> rows = rows_->sync(keys, [this](const std::string&) { return new PresetRow(&data()); });
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto [position, preset] = others[i];
    // The first nine presets of the whole list map to hot key ids 100 to 108. If the preset at
    // place 0 is active, the first row shows the one at place 1, whose id is 101. From place 9 on
    // there is no hot key.
    const std::optional<Hotkey> hotkey =
        position < 9 ? c.hotkeys.byId(100 + static_cast<int>(position)) : std::optional<Hotkey>();
    const std::string id = preset->id;
    rows[i]->setContent(*preset, hotkeyText(hotkey), draftOf(c, id), i > 0, act([&c, id] { c.applyLayout(id, true); }),
                        act([&c, id] { c.keepDraft(id); }), act([&c, id] { c.revertDraft(id); }),
                        hotkeyTakenNote(hotkey, c.hotkeyConflicts));
  }
  allPresets_->setVisible(others.size() > kRowsShown);
  // The count covers the whole list, active presets included, so it can be larger than the number
  // of inactive ones that made this row appear.
  allPresets_->setContent(q(t.allPresets()), static_cast<int>(c.config.layouts.size()),
                      act([&c] { c.openEditor(std::string("spaces")); }));
}

// Refreshes the focused window's line and the six action buttons. Texts are set just for the
// variant that is shown; the hidden one may keep old text.
void PanelView::syncActiveWindow() {
  MosaroController& c = controller();
  const Texts& t = texts();

  activeLabel_->setText(q(t.activeWindow()));
  const std::optional<WindowInfo>& focus = c.panelFocus;
  if (focus) {
    focusIcon_->setBundle(focus->bundle);
    focusApp_->setText(q(c.appName(focus->bundle)));
    // The separator is part of the title's text, so it disappears together with an empty title.
    focusTitle_->setText(focus->title.empty() ? QString() : QStringLiteral(" · ") + q(focus->title));
  } else {
    noFocus_->setText(q(t.noActiveWindow()));
  }
  focusIcon_->setVisible(focus.has_value());
  focusApp_->setVisible(focus.has_value());
  focusTitle_->setVisible(focus.has_value() && !focus->title.empty());
  noFocus_->setVisible(!focus);

  for (std::size_t i = 0; i < kMoves.size(); ++i) {
    const MoveSpec& move = kMoves[i];
    MoveButton* button = moves_->button(i);
    button->setLabel(q((t.*move.label)()));
    // Moving to another display needs at least two screens. With fewer, the tip gives that reason
    // in place of the hot key.
    const bool alone = move.action == QuickAction::nextDisplay && c.screens.size() < 2;
    setTip(button, alone ? q(t.oneScreenOnly()) : hotkeyTip(c.hotkeys.byId(hotkeyIdOf(move.action)), c.hotkeyConflicts));
    // An action needs a focused window, granted access and, for the other display, a second
    // screen. Otherwise the button loses its callback but keeps its label and tip.
    const bool enabled = c.panelFocus && c.trusted && !alone;
    button->setOnTap(enabled ? act([&c, action = move.action] { c.runQuickAction(action, true); }) : nullptr);
  }
}

void PanelView::synced() { measureHeight(); }

// Wrapping labels make the height depend on the width, so it is computed for the panel's fixed
// width and not for whatever size the column has at the moment.
int PanelView::contentHeight() const {
  QLayout* layout = column_->layout();
  return layout->hasHeightForWidth() ? layout->totalHeightForWidth(kWidth) : layout->totalSizeHint().height();
}

// Clears the flag first, so a measurement that is still queued finds its work done and does
// nothing.
void PanelView::measureHeight() {
  measureQueued_ = false;
  const double height = contentHeight();
  // With 412 reported, another 412 stops here and 413 goes on. This keeps a layout caused by the
  // panel's own resizing from being reported again and again.
  if (std::abs(height - reported_) <= 0.5) return;
  // Stored before the deferred call, so a second measurement in between does not queue the same
  // height twice.
  reported_ = height;
  later([this, height] { controller().setPanelHeight(height); });
}

bool PanelView::eventFilter(QObject* watched, QEvent* event) {
  // A layout of the column outside a sync (a label that grew) is measured on the next turn.
  if (watched == column_ && event->type() == QEvent::LayoutRequest && !measureQueued_ && !syncOwed()) {
    measureQueued_ = true;
    later([this] {
      if (measureQueued_) measureHeight();
    });
  }
  return ControllerView::eventFilter(watched, event);
}

// Paints one of three backgrounds: none over system glass, a rounded shape in a translucent
// window, or a plain fill of the rectangle.
void PanelView::paintEvent(QPaintEvent*) {
  if (kit::systemGlass()) return;  // the host's glass shows through
  QPainter painter(this);
  const QColor fill = kit::Palette::current()[Role::background];
  if (window() != this && window()->testAttribute(Qt::WA_TranslucentBackground)) {
    // A see-through window (under a compositor) is not cut to the panel's rounded corners, so that they
    // come out smooth: a square fill would show square ones.
    constexpr double kWindowCorner = 16;
    // Source mode overwrites the pixels including their alpha, which clears what was there; a
    // transparent fill in the normal mode would change nothing. The normal mode is restored so
    // that the smoothed corners blend.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // The shape covers the whole window, expressed in this view's coordinates: a view placed 10
    // points down starts it at -10. The rounding thus falls on the window's corners, not on the
    // view's.
    painter.drawRoundedRect(QRectF(mapFrom(window(), QPoint(0, 0)), window()->size()), kWindowCorner, kWindowCorner);
    return;
  }
  painter.fillRect(rect(), fill);
}

}  // namespace mosaro::ui
