/*
 * Lists the hot key groups as settings rows and, in Change mode, records a new combination in
 * place of a row. A key press goes from HotkeyKeyBox, which turns it into a PhysicalKey and a
 * modifier mask, to Hotkeys::onKey, which cancels, clears, asks for a modifier, reports a conflict
 * or saves through the controller. The steps change editing_, recording_, conflict_ and
 * needModifier_ and request a sync; sync() then builds the rows from that state. Global hot keys
 * are paused when recording starts, so each way out must go through record(), finish() or the
 * destructor.
 */
#include "ui/pages/Hotkeys.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "controller/MosaroController.h"
#include "model/HotkeyMap.h"
#include "strings/CurrentTexts.h"
#include "ui/kit/Badges.h"
#include "ui/kit/Painting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/Section.h"
#include "ui/kit/SettingsRow.h"
#include "ui/kit/TextFit.h"
#include "ui/kit/TextLabel.h"
#include "ui/kit/Typography.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui {

using kit::Palette;
using kit::Role;

// Ctrl+Alt gives 0x1000 | 0x800 = 0x1800. Other Qt bits, such as the keypad one, are dropped, so 0
// means that none of the four is held, which onKey() relies on for Escape and Backspace.
int hotkeyModifiers(Qt::KeyboardModifiers modifiers) {
  int mask = 0;
  if (modifiers & Qt::ControlModifier) mask |= Hotkey::kControl;
  if (modifiers & Qt::AltModifier) mask |= Hotkey::kOption;
  if (modifiers & Qt::ShiftModifier) mask |= Hotkey::kShift;
  if (modifiers & Qt::MetaModifier) mask |= Hotkey::kCommand;
  return mask;
}

std::optional<PhysicalKey> physicalKeyOfScanCode(quint32 scanCode) {
  // Codes under 8 would turn negative below, and the upper limit keeps the cast to int in range. X
  // key code 38 becomes evdev code 30; 0, which Qt reports for an event without a native code, is
  // refused.
  if (scanCode < 8 || scanCode > 0xffff) return std::nullopt;
  return physicalKeyFromEvdev(static_cast<int>(scanCode) - 8);
}

std::optional<PhysicalKey> recordedKey(quint32 scanCode, int qtKey) {
  // The distance from Qt::Key_A is added to keyA, so keyA to keyZ must stay contiguous and in
  // alphabetical order in PhysicalKey: Qt::Key_C gives keyA + 2.
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
    return static_cast<PhysicalKey>(static_cast<unsigned>(PhysicalKey::keyA) + static_cast<unsigned>(qtKey - Qt::Key_A));
  }
  return physicalKeyOfScanCode(scanCode);
}

std::string hotkeyGroupTitle(HotkeyGroup group) {
  const Texts& t = texts();
  // Without a default case, a compiler that checks enum switches can point out a group that has no
  // title yet. The empty string at the end serves values outside the enumerators.
  switch (group) {
    case HotkeyGroup::layouts: return t.presetByNumber();
    case HotkeyGroup::smartPreset: return t.smartPreset();
    case HotkeyGroup::leftRight: return t.leftRightHalf();
    case HotkeyGroup::topBottom: return t.topBottomHalf();
    case HotkeyGroup::maximize: return t.fullScreen();
    case HotkeyGroup::thirds: return t.thirds();
    case HotkeyGroup::twoThirds: return t.twoThirds();
    case HotkeyGroup::center: return t.centered();
    case HotkeyGroup::nextDisplay: return t.otherScreen();
    case HotkeyGroup::restore: return t.asBefore();
    case HotkeyGroup::builtinDisplay: return t.builtInDisplay();
  }
  return {};
}

// A temporary map holding just this override supplies the caps, so a combination that is not saved
// yet reads the same as a stored one.
std::string hotkeyCapsText(HotkeyGroup group, const Hotkey& hotkey) {
  std::string out;
  // Written as one combination, as menus write it: "Ctrl+Alt+1…9".
  for (const std::string& cap : HotkeyMap(HotkeyOverrides{{group, hotkey}}).caps(group)) {
    if (!out.empty()) out += '+';
    out += cap;
  }
  return out;
}

std::vector<Hotkey> hotkeyKeys(HotkeyGroup group, const Hotkey& hotkey) {
  const std::vector<HotkeyBinding>& builtIn = defaults(group);
  // A group with one default key takes the combination as it is. For a larger group only the
  // modifiers count: the pressed key is replaced by each default key in turn, so Ctrl+Alt+5 and
  // Ctrl+Alt+T give the same list.
  if (builtIn.size() < 2) return {hotkey};
  std::vector<Hotkey> keys;
  for (const HotkeyBinding& binding : builtIn) keys.emplace_back(binding.hotkey.key, hotkey.mods);
  return keys;
}

// --- the key box ---

HotkeyKeyBox::HotkeyKeyBox(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // With input methods off, a press arrives as a key event instead of feeding a composition.
  setAttribute(Qt::WA_InputMethodEnabled, false);
  setMinimumWidth(160);
  setFixedHeight(28);
}

void HotkeyKeyBox::setContent(const QString& prompt, const QString& caps, bool conflict) {
  // sync() calls this each time it runs while recording; unchanged content must not cost a new
  // layout and repaint.
  if (prompt == prompt_ && caps == caps_ && conflict == conflict_) return;
  prompt_ = prompt;
  caps_ = caps;
  conflict_ = conflict;
  // shownText() reads prompt_ and caps_, so the name and the width are taken only after both are
  // set.
  setAccessibleName(shownText());
  // At least 160 wide, and wide enough for its text in either language.
  setMinimumWidth(sizeHint().width());
  updateGeometry();
  update();
}

QSize HotkeyKeyBox::sizeHint() const {
  // The size and weight must match those in paintEvent(), or the measured width would not fit the
  // drawn text.
  const QFont font = kit::kitFont(13, caps_.isEmpty() ? kit::Weight::regular : kit::Weight::semibold);
  const double text = QFontMetricsF(font).horizontalAdvance(shownText());
  // The 20 are the margins of 10 on each side in paintEvent(). A text 150.2 wide gives 151 + 20 =
  // 171; one 100 wide gives 120 and is raised to 160.
  return {std::max(160, static_cast<int>(std::ceil(text)) + 20), 28};
}

bool HotkeyKeyBox::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // Accepted here, the key comes as a key press instead of running a shortcut.
      event->accept();
      return true;
    // Presses do not reach QWidget::event(), which would use Tab to move the focus; Tab goes to
    // the handler like other keys.
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      key->accept();
      if (onKey_) {
        // The call runs on a copy, so the function stays alive even if the handler replaces onKey_
        // or the box goes away meanwhile.
        const auto onKey = onKey_;
        // The modifiers are those held at this moment, asked from the window system, not the ones
        // stored in the event.
        onKey(recordedKey(key->nativeScanCode(), key->key()),
              hotkeyModifiers(QGuiApplication::queryKeyboardModifiers()));
      }
      return true;
    }
    case QEvent::KeyRelease:
      event->accept();
      return true;
    default:
      return QWidget::event(event);
  }
}

void HotkeyKeyBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Palette& colors = Palette::current();
  kit::paintRoundedBox(painter, QRectF(rect()), 7, colors[Role::surface], colors[conflict_ ? Role::danger : Role::accent], 2);
  const bool pending = !caps_.isEmpty();
  painter.setFont(kit::kitFont(13, pending ? kit::Weight::semibold : kit::Weight::regular));
  painter.setPen(colors[pending ? Role::text : Role::textSecondary]);
  const QRectF area = QRectF(rect()).adjusted(10, 0, -10, 0);
  painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                   kit::elided(QFontMetricsF(painter.font()), shownText(), area.width(), this));
}

HotkeyKeyBox::~HotkeyKeyBox() { holdKeyboard(false); }

void HotkeyKeyBox::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  setFocus(Qt::OtherFocusReason);
  // In a window that is not active, setFocus() brings no focus yet; focusInEvent() then takes the
  // grab later. If both ask for it, holdKeyboard() ignores the second call.
  if (hasFocus()) holdKeyboard(true);
}

void HotkeyKeyBox::hideEvent(QHideEvent* event) {
  holdKeyboard(false);
  QWidget::hideEvent(event);
}

void HotkeyKeyBox::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // A hidden box must not take the keyboard. If the focus comes before the box is shown,
  // showEvent() takes the grab.
  if (isVisible()) holdKeyboard(true);
}

void HotkeyKeyBox::focusOutEvent(QFocusEvent* event) {
  // The user went to another window or widget: the keyboard is theirs again.
  holdKeyboard(false);
  QWidget::focusOutEvent(event);
}

void HotkeyKeyBox::holdKeyboard(bool hold) {
  // Hiding, losing the focus and destruction can follow one another; comparing with holding_ keeps
  // each grab paired with a single release.
  if (hold == holding_) return;
  holding_ = hold;
  if (hold) {
    grabKeyboard();
  } else {
    releaseKeyboard();
  }
}

// --- the recorder row ---

HotkeyRecorder::HotkeyRecorder(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 8, 14, 8);
  column->setSpacing(6);
  auto* top = new QHBoxLayout();
  top->setSpacing(10);
  title_ = new kit::TextLabel({}, {13}, Role::text, this);
  // The title's own length does not widen the row: it takes whatever width the key box leaves.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  top->addWidget(title_, 1, Qt::AlignVCenter);
  box_ = new HotkeyKeyBox(this);
  top->addWidget(box_, 0, Qt::AlignVCenter);
  column->addLayout(top);
  line_ = new kit::TextLabel({}, {11}, Role::textSecondary, this);
  line_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  column->addWidget(line_);
  // The text and both buttons share one widget, so sync() can swap the whole line with line_ in
  // one step.
  conflictLine_ = new QWidget(this);
  auto* conflict = new QHBoxLayout(conflictLine_);
  conflict->setContentsMargins(0, 0, 0, 0);
  conflict->setSpacing(8);
  conflictText_ = new kit::TextLabel({}, {11}, Role::danger, conflictLine_);
  conflictText_->setMaxLines(0);
  QSizePolicy wrap(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Lets the layout ask for the height the text needs at the width it gets, so a long conflict
  // text makes the row taller.
  wrap.setHeightForWidth(true);
  conflictText_->setSizePolicy(wrap);
  conflict->addWidget(conflictText_, 1, Qt::AlignVCenter);
  cancel_ = new kit::PushButton({}, {}, kit::ButtonKind::secondary, conflictLine_);
  cancel_->setCompact(true);
  conflict->addWidget(cancel_, 0, Qt::AlignVCenter);
  replace_ = new kit::PushButton({}, {}, kit::ButtonKind::primary, conflictLine_);
  replace_->setCompact(true);
  conflict->addWidget(replace_, 0, Qt::AlignVCenter);
  column->addWidget(conflictLine_);
}

void HotkeyRecorder::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Keeps the fill from painting over the rounded corners of the group around the row.
  kit::clipToRoundedAncestors(painter, this);
  painter.fillRect(rect(), Palette::current()[Role::accentSoft]);
}

// --- caps ---

HotkeyCaps::HotkeyCaps(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  shortcut_ = new kit::Shortcut({}, this);
  row->addWidget(shortcut_, 0, Qt::AlignVCenter);
  none_ = new kit::TextLabel({}, {13}, Role::textSecondary, this);
  row->addWidget(none_, 0, Qt::AlignVCenter);
}

void HotkeyCaps::setCaps(const std::vector<std::string>& caps) {
  QStringList list;
  for (const std::string& cap : caps) list.push_back(q(cap));
  shortcut_->setCaps(list);
  none_->setText(q(texts().noShortcut()));
  // Exactly one of the two children is visible: the caps, or the text for a group without any.
  shortcut_->setVisible(!caps.empty());
  none_->setVisible(caps.empty());
}

// --- the block ---

Hotkeys::Hotkeys(MosaroController& controller, QWidget* parent) : ControllerView(controller, parent) {
  setObjectName(QStringLiteral("Hotkeys"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  link_ = new kit::Link({}, {}, this);
  // The title takes the link as an argument, so link_ has to be created first. Both stay without
  // text until sync() fills them.
  title_ = new kit::GroupTitle({}, link_, this);
  column->addWidget(title_);
  group_ = new kit::SettingsGroup({}, this);
  column->addWidget(group_);
  conflicts_ = new kit::TextLabel({}, {11}, Role::danger, this);
  conflicts_->setMaxLines(0);
  QSizePolicy wrap(QSizePolicy::Preferred, QSizePolicy::Preferred);
  wrap.setHeightForWidth(true);
  conflicts_->setSizePolicy(wrap);
  conflicts_->setContentsMargins(4, 8, 4, 0);
  column->addWidget(conflicts_);
  // Takes up spare height, so the rows stay at the top when the block is taller than its content.
  column->addStretch(1);
}

Hotkeys::~Hotkeys() {
  // The filter comes off the application first, so no event reaches eventFilter() while the block
  // is taken apart.
  watchOutside(false);
  // A block that goes while a group records leaves the hot keys working.
  if (recording_) runGuarded([this] { controller()._registerHotkeys(); });
  releaseChildren();
}

// Also null before the first sync and for a group that sync() left out. record() merely requests a
// sync, so the map changes when sync() runs, not at the call.
kit::SettingsRow* Hotkeys::row(HotkeyGroup group) const {
  const auto found = rows_.find(group);
  return found == rows_.end() ? nullptr : found->second.data();
}

HotkeyCaps* Hotkeys::caps(HotkeyGroup group) const {
  kit::SettingsRow* shown = row(group);
  return shown ? dynamic_cast<HotkeyCaps*>(shown->trailing()) : nullptr;
}

// Starts recording, moves it to another group, or cancels it with nullopt. Hot keys change only at
// the edges: none to a group pauses them, a group to none registers them, and a move from one
// group to another leaves them paused.
void Hotkeys::record(std::optional<HotkeyGroup> group) {
  const std::optional<HotkeyGroup> previous = recording_;
  recording_ = group;
  // A conflict or missing modifier belongs to the previous attempt; a new one starts with the
  // plain prompt.
  conflict_.reset();
  needModifier_ = false;
  if (!previous && group) controller().pauseHotkeys();
  if (previous && !group) controller()._registerHotkeys();
  watchOutside(group.has_value());
  requestSync();
}

// An empty hotkey switches the group off, and clearing names the group that gives up its
// combination on Replace. The recording state is reset before setHotkey(), so a sync caused by the
// controller already sees recording as over.
void Hotkeys::finish(HotkeyGroup group, const std::optional<Hotkey>& hotkey, const std::optional<HotkeyGroup>& clearing) {
  recording_.reset();
  conflict_.reset();
  needModifier_ = false;
  watchOutside(false);
  requestSync();
  controller().setHotkey(group, hotkey, clearing);
}

void Hotkeys::onKey(std::optional<PhysicalKey> key, int modifiers) {
  // A key can still arrive between the end of recording and the sync that removes the recorder.
  if (!recording_) return;
  const HotkeyGroup group = *recording_;
  // Escape and Backspace have their special meaning only when bare; with a modifier they go on as
  // candidates for a combination.
  if (modifiers == 0 && key == PhysicalKey::escape) {
    record(std::nullopt);
    return;
  }
  if (modifiers == 0 && key == PhysicalKey::backspace) {
    finish(group, std::nullopt, std::nullopt);
    return;
  }
  // Hotkey stores Mac key codes. A key that has none is ignored and recording goes on.
  const std::optional<int> code = key ? macKeyCode(*key) : std::nullopt;
  if (!code) return;
  const Hotkey hotkey(*code, modifiers);
  if (!hotkey.usable()) {
    needModifier_ = true;
    requestSync();
    return;
  }
  // The combination is expanded first, so a group of several keys is checked for each of them. On
  // a conflict recording stays open: Replace, Cancel or another key press decides.
  if (const std::optional<HotkeyGroup> other = controller().hotkeys.takenBy(group, hotkeyKeys(group, hotkey))) {
    conflict_.emplace(hotkey, *other);
    requestSync();
    return;
  }
  finish(group, hotkey, std::nullopt);
}

void Hotkeys::toggleEditing() {
  // Ends an open recording before the mode changes, which also registers the hot keys again.
  record(std::nullopt);
  editing_ = !editing_;
  requestSync();
}

void Hotkeys::sync() {
  MosaroController& c = controller();
  const Texts& t = texts();
  title_->setTitle(q(t.hotkeys()));
  link_->setLabel(q(editing_ ? t.done() : t.change()));
  link_->setAccessibleLabel(link_->label());
  link_->setOnTap(act([this] { toggleEditing(); }));

  // The keyboard that ended a recording keeps its place on that group's row; without this the focus falls
  // to whatever follows in the window, where the next Space would act unseen.
  std::optional<HotkeyGroup> focusBack;
  // Checked before setRows() drops the recorder. recording_ is already empty by now, so
  // recorderGroup_ tells which row gets the focus.
  if (recorder_ && !recording_ && recorder_->isAncestorOf(QApplication::focusWidget())) focusBack = recorderGroup_;

  std::vector<QWidget*> rows;
  std::map<HotkeyGroup, QPointer<kit::SettingsRow>> kept;
  // The order of kHotkeyGroups is the order of the rows. The built-in display's group stays while
  // it records, even if the display goes, or recording would continue without a box to take the
  // keys.
  for (const HotkeyGroup group : kHotkeyGroups) {
    // The built-in display's key is shown only where there is one.
    if (group == HotkeyGroup::builtinDisplay && !c.displayStatus.hasBuiltin() && recording_ != group) continue;
    const QString title = q(hotkeyGroupTitle(group));
    if (group == recording_) {
      // One recorder serves all groups: when recording moves, only its texts and recorderGroup_
      // change. The handler can be set once because onKey() reads recording_ itself.
      if (!recorder_) {
        recorder_ = new HotkeyRecorder(group_);
        recorder_->keyBox()->setOnKey(
            guarded([this](std::optional<PhysicalKey> key, int modifiers) { onKey(key, modifiers); }));
      }
      recorderGroup_ = group;
      HotkeyRecorder* recorder = recorder_.data();
      recorder->title()->setText(title);
      // Caps appear in the box only for a conflict, since a combination that is free ends the
      // recording at once.
      const QString pending = conflict_ ? q(hotkeyCapsText(group, conflict_->first)) : QString();
      recorder->keyBox()->setContent(q(t.pressShortcut()), pending, conflict_.has_value());
      recorder->line()->setText(q(needModifier_ ? t.needModifier() : t.recordHint()));
      recorder->line()->setColorRole(needModifier_ ? Role::danger : Role::textSecondary);
      recorder->line()->setVisible(!conflict_);
      recorder->conflictLine()->setVisible(conflict_.has_value());
      if (conflict_) {
        const auto [hotkey, other] = *conflict_;
        recorder->conflictText()->setText(q(t.takenBy(hotkeyCapsText(group, hotkey), hotkeyGroupTitle(other))));
        recorder->cancelButton()->setLabel(q(t.cancel()));
        recorder->cancelButton()->setAccessibleLabel(q(t.cancel()));
        recorder->cancelButton()->setOnPressed(act([this] { record(std::nullopt); }));
        recorder->replaceButton()->setLabel(q(t.replace()));
        recorder->replaceButton()->setAccessibleLabel(q(t.replace()));
        // The button keeps its own copies, because finish() resets conflict_ before it passes the
        // values to the controller.
        recorder->replaceButton()->setOnPressed(
            act([this, group, hotkey = hotkey, other = other] { finish(group, hotkey, other); }));
      }
      // The recording group is not added to kept, so row() gives null for it and its old settings
      // row is left out of the group.
      rows.push_back(recorder);
      continue;
    }
    kit::SettingsRow* settingsRow = row(group);
    // Existing rows are reused; a new one is needed on the first sync or once the group has
    // finished recording.
    if (!settingsRow) {
      settingsRow = new kit::SettingsRow({}, group_);
      settingsRow->setDense(true);
      settingsRow->setTrailing(new HotkeyCaps());
    }
    settingsRow->setTitle(title);
    if (auto* shown = dynamic_cast<HotkeyCaps*>(settingsRow->trailing())) shown->setCaps(c.hotkeys.caps(group));
    // Outside Change mode the row gets an empty Tap, which also replaces one left from before.
    settingsRow->setOnTap(editing_ ? act([this, group] { record(group); }) : kit::Pressable::Tap());
    kept.emplace(group, settingsRow);
    rows.push_back(settingsRow);
  }
  // Widgets left out are deleted by the group; none of them is used again.
  rows_ = std::move(kept);
  // Cleared by hand, so recorder() is null at once and the next recording builds a new widget,
  // whenever the old one is deleted.
  if (recorder_ && !recording_) recorder_ = nullptr;
  group_->setRows(rows);
  // The row can take the focus only after setRows() has put it in place. One without a tap, as
  // outside Change mode, is passed over.
  if (focusBack) {
    if (kit::SettingsRow* back = row(*focusBack); back && back->tappable()) back->setFocus(Qt::TabFocusReason);
  }

  std::string taken;
  // Labels A and B give "A, B".
  for (const std::string& label : c.hotkeyConflicts) taken += (taken.empty() ? "" : ", ") + label;
  conflicts_->setText(q(t.hotkeysTaken(taken)));
  conflicts_->setVisible(!c.hotkeyConflicts.empty());
}

void Hotkeys::hideEvent(QHideEvent* event) {
  // Qt keeps a hidden page alive: neither recording nor Change mode outlives its being shown, so the
  // page comes back as a new one would.
  if (recording_) runGuarded([this] { record(std::nullopt); });
  if (editing_) {
    editing_ = false;
    requestSync();
  }
  ControllerView::hideEvent(event);
}

bool Hotkeys::insideOwnRow(const QWidget* widget) const {
  for (const QWidget* up = widget; up; up = up->parentWidget()) {
    // up is not null inside the loop, so a missing recorder or an already deleted row cannot
    // match.
    if (up == recorder_.data()) return true;
    // In Change mode the other rows count as inside, since a tap there moves the recording and
    // must not end it first.
    if (editing_) {
      for (const auto& [group, shown] : rows_) {
        if (up == shown.data()) return true;
      }
    }
  }
  return false;
}

void Hotkeys::watchOutside(bool on) {
  // The filter sees the events of the whole application, so it is installed only while a group
  // records, and just once.
  if (on == watching_) return;
  watching_ = on;
  if (on) {
    qApp->installEventFilter(this);
  } else {
    qApp->removeEventFilter(this);
  }
}

bool Hotkeys::eventFilter(QObject* watched, QEvent* event) {
  // The application filter also sees events sent to window objects, for which the cast to QWidget
  // below would be wrong.
  if (event->type() == QEvent::MouseButtonPress && recording_ && watched->isWidgetType()) {
    // Qt offers a press to each parent in turn: only the widget that got it first tells where it was.
    const auto* press = static_cast<QMouseEvent*>(event);
    const std::pair<quint64, QPointF> mark(press->timestamp(), press->globalPosition());
    // Without this check, a press on the recorder's title that passes on to the group around it
    // would be judged again there, count as outside and end the recording.
    if (mark != lastPress_) {
      lastPress_ = mark;
      // A press outside the recorder ends recording; one on another row moves it there instead.
      if (!insideOwnRow(static_cast<QWidget*>(watched))) runGuarded([this] { record(std::nullopt); });
    }
  }
  if (event->type() == QEvent::WindowDeactivate && recording_ && watched == window()) {
    // A click in another program's window is a tap outside too; the hot keys must not stay off there.
    runGuarded([this] { record(std::nullopt); });
  }
  // Nothing is consumed above, so the press that ends a recording still reaches the widget it was
  // meant for.
  return ControllerView::eventFilter(watched, event);
}

}  // namespace mosaro::ui
