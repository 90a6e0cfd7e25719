#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "model/Hotkey.h"
#include "model/HotkeyGroup.h"
#include "model/Keys.h"
#include "ui/views/ControllerView.h"

class QLabel;

namespace mosaro::kit {
class GroupTitle;
class Link;
class PushButton;
class SettingsGroup;
class SettingsRow;
class Shortcut;
class TextLabel;
}  // namespace mosaro::kit

namespace mosaro::ui {

// The modifier mask of Qt's modifiers: Control 0x1000, Alt (Option) 0x800, Shift 0x200, Super (Command)
// 0x100.
int hotkeyModifiers(Qt::KeyboardModifiers modifiers);
// The physical key of a key event's native scan code: on X11 the X key code, the evdev code plus 8.
std::optional<PhysicalKey> physicalKeyOfScanCode(quint32 scanCode);
// The key a recorded press stands for. A letter is the letter the layout types (Qt's key), since the
// global grab finds a key by the symbol it types: Z on a German keyboard sits where a US one has Y.
// Every other key, and a letter of a layout without Latin letters, is its place.
std::optional<PhysicalKey> recordedKey(quint32 scanCode, int qtKey);

// The title of a hot key group's row.
std::string hotkeyGroupTitle(HotkeyGroup group);
// The key caps of one combination in a group, joined by blanks: for the presets the modifier glyphs and
// "1…9".
std::string hotkeyCapsText(HotkeyGroup group, const Hotkey& hotkey);
// The keys a combination stands for in a group: for a group of several keys, each default key with the
// combination's modifiers.
std::vector<Hotkey> hotkeyKeys(HotkeyGroup group, const Hotkey& hotkey);

// The box that takes the keys while a group records: it holds the keyboard focus and reports every key
// event as handled, shortcut overrides included, so that no other handling sees them. While it has the
// focus it also grabs the keyboard, so that a combination another program holds reaches it too.
class HotkeyKeyBox : public QWidget {
 public:
  using KeyHandler = std::function<void(std::optional<PhysicalKey>, int modifiers)>;

  explicit HotkeyKeyBox(QWidget* parent = nullptr);
  ~HotkeyKeyBox() override;

  void setOnKey(KeyHandler onKey) { onKey_ = std::move(onKey); }
  // The pending combination's caps, or empty for the prompt; `conflict` draws the border in danger.
  void setContent(const QString& prompt, const QString& caps, bool conflict);
  const QString& shownText() const { return caps_.isEmpty() ? prompt_ : caps_; }

  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void holdKeyboard(bool hold);

  KeyHandler onKey_;
  bool holding_ = false;
  QString prompt_;
  QString caps_;
  bool conflict_ = false;
};

// The row of the group that records: its title and the key box, and under them the hint, the missing
// modifier, or the conflict with Cancel and Replace.
class HotkeyRecorder : public QWidget {
 public:
  explicit HotkeyRecorder(QWidget* parent = nullptr);

  HotkeyKeyBox* keyBox() const { return box_; }
  kit::TextLabel* title() const { return title_; }
  kit::TextLabel* line() const { return line_; }
  kit::TextLabel* conflictText() const { return conflictText_; }
  kit::PushButton* cancelButton() const { return cancel_; }
  kit::PushButton* replaceButton() const { return replace_; }
  QWidget* conflictLine() const { return conflictLine_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  kit::TextLabel* title_;
  HotkeyKeyBox* box_;
  kit::TextLabel* line_;
  QWidget* conflictLine_;
  kit::TextLabel* conflictText_;
  kit::PushButton* cancel_;
  kit::PushButton* replace_;
};

// The caps of a group's hot keys, or "None" for a group switched off.
class HotkeyCaps : public QWidget {
 public:
  explicit HotkeyCaps(QWidget* parent = nullptr);
  void setCaps(const std::vector<std::string>& caps);
  kit::Shortcut* shortcut() const { return shortcut_; }
  kit::TextLabel* none() const { return none_; }

 private:
  kit::Shortcut* shortcut_;
  kit::TextLabel* none_;
};

// The Keyboard shortcuts block: every group's hot keys; in Change mode a tap on a row records a new
// combination for it. While a group records, every global hot key is released so that the keys reach the
// recorder; they are registered again when recording ends, also when the block is hidden or goes away.
class Hotkeys final : public ControllerView {
 public:
  explicit Hotkeys(MosaroController& controller, QWidget* parent = nullptr);
  ~Hotkeys() override;

  bool editing() const { return editing_; }
  const std::optional<HotkeyGroup>& recording() const { return recording_; }
  const std::optional<std::pair<Hotkey, HotkeyGroup>>& conflict() const { return conflict_; }
  bool needModifier() const { return needModifier_; }

  kit::Link* changeLink() const { return link_; }
  // The row of a group that does not record; null while it records.
  kit::SettingsRow* row(HotkeyGroup group) const;
  HotkeyCaps* caps(HotkeyGroup group) const;
  // The recorder while a group records, else null.
  HotkeyRecorder* recorder() const { return recorder_.data(); }
  kit::TextLabel* conflictsLine() const { return conflicts_; }

  // The block's own steps, as its controls take them.
  void record(std::optional<HotkeyGroup> group);
  void finish(HotkeyGroup group, const std::optional<Hotkey>& hotkey, const std::optional<HotkeyGroup>& clearing);
  void onKey(std::optional<PhysicalKey> key, int modifiers);
  void toggleEditing();

 protected:
  void sync() override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool insideOwnRow(const QWidget* widget) const;
  void watchOutside(bool on);

  bool editing_ = false;
  std::optional<HotkeyGroup> recording_;
  std::optional<std::pair<Hotkey, HotkeyGroup>> conflict_;
  bool needModifier_ = false;
  bool watching_ = false;
  std::pair<quint64, QPointF> lastPress_;

  kit::GroupTitle* title_;
  kit::Link* link_;
  kit::SettingsGroup* group_;
  kit::TextLabel* conflicts_;
  std::map<HotkeyGroup, QPointer<kit::SettingsRow>> rows_;
  QPointer<HotkeyRecorder> recorder_;
  HotkeyGroup recorderGroup_ = HotkeyGroup::layouts;
};

}  // namespace mosaro::ui
