/*
 * Drives the hot key settings with clicks and key events and compares what the rows show, what the
 * configuration stores and what the host was asked to do. The fixture starts a controller with two
 * presets, shows the block and remembers how long the host's journal is, so that `hotkeyCalls()`
 * reports only what came later. A recording goes through `recordRow()`, which opens a group's row,
 * and then `key()`, which types into the recorder's key box. While a recording runs the host holds
 * no hot keys, and many tests check that they come back however it ends.
 */
#include <QBoxLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include "PagesTesting.h"
#include "controller/MosaroController.h"
#include "model/HotkeyMap.h"
#include "strings/CurrentTexts.h"
#include "ui/kit/Badges.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/Section.h"
#include "ui/kit/SettingsRow.h"
#include "ui/kit/TextLabel.h"
#include "ui/pages/Hotkeys.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui::test {
namespace {

constexpr Qt::KeyboardModifiers kCtrlAlt = Qt::ControlModifier | Qt::AltModifier;

// A key as the window system delivers it: the X key code (evdev + 8) as the native scan code, and the
// modifiers held, which Qt then reports as the keyboard's state.
void sendKey(QWidget* to, QEvent::Type type, int evdev, Qt::KeyboardModifiers modifiers) {
  QKeyEvent event(type, Qt::Key_unknown, modifiers, static_cast<quint32>(evdev + 8), 0, 0);
  // Marks the event as coming from the window system; Qt treats events sent by a program as not
  // spontaneous.
  QSpontaneKeyEvent::setSpontaneous(&event);
  QApplication::sendEvent(to, &event);
}

class HotkeyBlock : public PageFixture {
 protected:
  void SetUp() override {
    start({Scenario::preset("A", "One", {{"org.mail"}}), Scenario::preset("B", "Two", {{"org.notes"}})});
    block = show<Hotkeys>({420, 700});
    // Taken after the block is shown, so that the registrations made while starting up are not
    // counted.
    marks = s.world.journal.size();
  }
  // The host calls since the last mark: "pause" for hot keys released, "register" for all registered again.
  std::vector<std::string> hotkeyCalls() {
    std::vector<std::string> out;
    const auto& journal = s.world.journal;
    for (std::size_t i = marks; i < journal.size(); ++i) {
      // Registering again begins with an unregister call, so what follows that call tells the two
      // apart. A journal of unregister, unregister, register, register gives "pause", "register":
      // the first is followed by another unregister, the second by a register, and the register
      // calls themselves are skipped.
      if (journal[i].call.function != "mosaro_unregister_hotkeys") continue;
      const bool registers = i + 1 < journal.size() && journal[i + 1].call.function == "mosaro_register_hotkey";
      out.push_back(registers ? "register" : "pause");
    }
    return out;
  }
  void key(int evdev, Qt::KeyboardModifiers modifiers = {}) {
    ASSERT_NE(block->recorder(), nullptr);
    QWidget* box = block->recorder()->keyBox();
    // `sendKey()` delivers straight to the box whether or not it has the focus, so this check is
    // what shows that a real key would arrive there too.
    EXPECT_TRUE(box->hasFocus());
    sendKey(box, QEvent::KeyPress, evdev, modifiers);
    sendKey(box, QEvent::KeyRelease, evdev, modifiers);
    pump(s);
  }
  void recordRow(HotkeyGroup group) {
    // The same link also ends Change mode, so it is clicked only when the block is not in that
    // mode yet.
    if (!block->editing()) click(s, block->changeLink());
    ASSERT_NE(block->row(group), nullptr);
    click(s, block->row(group));
    ASSERT_EQ(block->recording(), group);
  }
  // The caps a group's row shows, joined by blanks; "None" for a group switched off.
  std::string capsShown(HotkeyGroup group) {
    HotkeyCaps* caps = block->caps(group);
    // The group being recorded has the recorder in place of its caps, hence no caps to read.
    if (!caps) return "(recording)";
    if (caps->none()->isVisible()) return caps->none()->text().toStdString();
    return caps->shortcut()->caps().join(' ').toStdString();
  }
  // There are three answers: null when the group has no entry and uses its default, a pointer to
  // an empty optional when it is switched off, and a pointer to a hot key when it has one of its
  // own.
  const std::optional<Hotkey>* stored(HotkeyGroup group) { return s.c().config.hotkeys.find(group); }

  Hotkeys* block = nullptr;
  std::size_t marks = 0;
};

// Replays each case from the default hot keys: open the group's row, carry out the steps, then
// compare the stored entry, the row, the recorder's line and the host calls.
TEST_F(HotkeyBlock, RecordsKeySequences) {
  const Texts& t = texts();
  enum class Act { key, replace, cancel, row, hide };
  struct Step {
    Act act;
    int evdev = 0;
    Qt::KeyboardModifiers modifiers = {};
    HotkeyGroup group = HotkeyGroup::layouts;
  };
  struct Case {
    const char* name;
    HotkeyGroup group;
    std::vector<Step> steps;
    // `std::nullopt` leaves the outer optional empty, which means no entry, while
    // `std::optional<Hotkey>()` fills it with an empty inner one, which means an entry that
    // switches the group off.
    std::optional<std::optional<Hotkey>> stored;  // the entry stored for the group; none: no entry
    std::string caps;                             // what the row shows after
    std::string line;                             // the recorder's line while it still records
    std::vector<std::string> calls;
    std::optional<HotkeyGroup> stillRecording = std::nullopt;
  };
  const Hotkey ctrlOptReturn(0x24, Hotkey::kControl | Hotkey::kOption);
  const int ctrlShift = Hotkey::kControl | Hotkey::kShift;
  const std::vector<std::string> paused{"pause"}, done{"pause", "register"};
  for (const Case& c : std::vector<Case>{
           {"Control, Option and P on the presets: the default modifiers for 1 to 9", HotkeyGroup::layouts,
            {{Act::key, KEY_P, kCtrlAlt}}, std::nullopt, "Ctrl+Alt 1…9", "", done},
           {"Control, Shift and P on the presets", HotkeyGroup::layouts,
            {{Act::key, KEY_P, Qt::ControlModifier | Qt::ShiftModifier}},
            std::optional<Hotkey>(Hotkey(0x23, ctrlShift)), "Ctrl+Shift 1…9", "", done},
           {"a plain letter needs a modifier", HotkeyGroup::center, {{Act::key, KEY_A}}, std::nullopt, "(recording)",
            t.needModifier(), paused, HotkeyGroup::center},
           {"F5 alone", HotkeyGroup::center, {{Act::key, KEY_F5}}, std::optional<Hotkey>(Hotkey(0x60, 0)), "F5", "", done},
           {"Backspace alone switches the group off", HotkeyGroup::center, {{Act::key, KEY_BACKSPACE}},
            std::optional<Hotkey>(), t.noShortcut(), "", done},
           {"Control, Shift and Backspace is a combination", HotkeyGroup::center,
            {{Act::key, KEY_BACKSPACE, Qt::ControlModifier | Qt::ShiftModifier}},
            std::optional<Hotkey>(Hotkey(0x33, ctrlShift)), hotkeyCapsText(HotkeyGroup::center, Hotkey(0x33, ctrlShift)),
            "", done},
           {"Escape cancels", HotkeyGroup::center, {{Act::key, KEY_ESC}}, std::nullopt, "Ctrl+Alt+C", "", done},
           {"Shift and Escape is ignored", HotkeyGroup::center, {{Act::key, KEY_ESC, Qt::ShiftModifier}}, std::nullopt,
            "(recording)", t.recordHint(), paused, HotkeyGroup::center},
           {"a conflict answered with Replace", HotkeyGroup::center,
            {{Act::key, KEY_ENTER, kCtrlAlt}, {Act::replace}}, std::optional<Hotkey>(ctrlOptReturn),
            hotkeyCapsText(HotkeyGroup::center, ctrlOptReturn), "", done},
           {"a conflict answered with Cancel", HotkeyGroup::center, {{Act::key, KEY_ENTER, kCtrlAlt}, {Act::cancel}},
            std::nullopt, "Ctrl+Alt+C", "", done},
           {"moving to another row keeps the hot keys paused", HotkeyGroup::center,
            {{Act::row, 0, {}, HotkeyGroup::restore}}, std::nullopt, "Ctrl+Alt+C", t.recordHint(), paused, HotkeyGroup::restore},
           {"hiding the editor registers them again", HotkeyGroup::center, {{Act::hide}}, std::nullopt, "Ctrl+Alt+C", "", done},
       }) {
    SCOPED_TRACE(c.name);
    // The configuration and the map are both put back to the defaults before registering, so that
    // the host holds the defaults whatever the case before has stored.
    s.c().config.hotkeys = {};
    s.c().hotkeys = HotkeyMap();
    s.c()._registerHotkeys();
    // Some cases end with the recorder still open, for example the plain letter that needs a
    // modifier.
    if (block->recording()) block->record(std::nullopt);
    pump(s);
    if (c.group == HotkeyGroup::layouts) {
      // Gives the presets an entry that differs from the default. The first case can then show
      // that recording Control and Option, the default modifiers, removes the entry instead of
      // storing a copy of the default.
      s.c().setHotkey(HotkeyGroup::layouts, Hotkey(0x12, ctrlShift | Hotkey::kOption));
      pump(s);
    }
    // Comes after the reset, whose own registrations must not count, and before `recordRow()`,
    // whose click causes the first "pause".
    marks = s.world.journal.size();
    recordRow(c.group);
    for (const Step& step : c.steps) {
      switch (step.act) {
        case Act::key: key(step.evdev, step.modifiers); break;
        case Act::replace: click(s, block->recorder()->replaceButton()); break;
        case Act::cancel: click(s, block->recorder()->cancelButton()); break;
        case Act::row: click(s, block->row(step.group)); break;
        case Act::hide:
          window->hide();
          pump(s);
          // Shown again before the checks, because `isVisible()` is false for everything in a
          // hidden window and `capsShown()` relies on it.
          showWindow();
          pump(s);
          break;
      }
    }
    EXPECT_EQ(block->recording(), c.stillRecording);
    const std::optional<Hotkey>* entry = stored(c.group);
    EXPECT_EQ(entry != nullptr, c.stored.has_value());
    // Whether an entry exists was compared above; the values can be compared only when both sides
    // have one.
    if (entry && c.stored) {
      EXPECT_EQ(*entry, *c.stored);
    }
    EXPECT_EQ(capsShown(c.group), c.caps);
    // The recorder may belong to another group by now: after the step to the restore row, Center
    // shows its caps again while the line is read from the recorder of restore.
    if (block->recorder()) {
      EXPECT_EQ(block->recorder()->line()->text().toStdString(), c.line);
    }
    EXPECT_EQ(hotkeyCalls(), c.calls);
    // Once recording is over, the host holds every hot key again.
    if (!block->recording()) {
      EXPECT_FALSE(s.world.hotkeys.empty());
    }
  }
}

TEST_F(HotkeyBlock, ConflictShowsTheOtherGroupAndReplaceSwitchesItOff) {
  const Texts& t = texts();
  recordRow(HotkeyGroup::center);
  key(KEY_ENTER, kCtrlAlt);
  ASSERT_TRUE(block->conflict().has_value());
  HotkeyRecorder* recorder = block->recorder();
  const std::string caps = hotkeyCapsText(HotkeyGroup::center, Hotkey(0x24, 0x1800));
  EXPECT_EQ(recorder->keyBox()->shownText(), q(caps));
  EXPECT_EQ(recorder->conflictText()->text(), q(t.takenBy(caps, t.fullScreen())));
  // The hint line gives way to the conflict text while the question is open.
  EXPECT_FALSE(recorder->line()->isVisible());
  saveScreenshot(block, "settings-hotkeys-conflict-light");
  click(s, recorder->replaceButton());
  EXPECT_EQ(capsShown(HotkeyGroup::maximize), t.noShortcut());
  // The group that loses its keys keeps an empty entry. With no entry at all it would fall back to
  // its default, which is the very combination just given away.
  ASSERT_NE(stored(HotkeyGroup::maximize), nullptr);
  EXPECT_EQ(*stored(HotkeyGroup::maximize), std::nullopt);
  // Registered with the host under the quick action's id.
  EXPECT_EQ(s.world.hotkeys.at(11), (std::pair<std::int64_t, std::int64_t>(0x24, 0x1800)));
}

TEST_F(HotkeyBlock, RowsRecordOnlyInChangeModeAndAPressOutsideStops) {
  const Texts& t = texts();
  EXPECT_EQ(block->changeLink()->label(), q(t.change()));
  click(s, block->row(HotkeyGroup::center));
  EXPECT_EQ(block->recording(), std::nullopt);
  EXPECT_TRUE(hotkeyCalls().empty());

  recordRow(HotkeyGroup::center);
  EXPECT_EQ(block->changeLink()->label(), q(t.done()));
  // A press on the recorder's own title keeps it.
  click(s, block->recorder()->title());
  EXPECT_EQ(block->recording(), HotkeyGroup::center);
  // A press on the block's conflicts-free area outside the rows ends it.
  QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(window->width() - 2, window->height() - 2));
  pump(s);
  EXPECT_EQ(block->recording(), std::nullopt);
  // The mark has not moved since `SetUp()`, so this also shows that the press on the title neither
  // paused nor registered anything.
  EXPECT_EQ(hotkeyCalls(), (std::vector<std::string>{"pause", "register"}));

  // Done ends recording and Change mode.
  recordRow(HotkeyGroup::thirds);
  click(s, block->changeLink());
  EXPECT_FALSE(block->editing());
  EXPECT_EQ(block->recording(), std::nullopt);
}

// The editor keeps a page it has shown: coming back to it must not find the rows still waiting to record.
TEST_F(HotkeyBlock, LeavingThePageEndsChangeMode) {
  const Texts& t = texts();
  // The second round relies on the first having ended Change mode: `recordRow()` then has to turn
  // it on again by itself.
  for (const bool recording : {false, true}) {
    SCOPED_TRACE(recording ? "while recording" : "in Change mode");
    if (recording) {
      recordRow(HotkeyGroup::center);
    } else {
      click(s, block->changeLink());
      ASSERT_TRUE(block->editing());
    }
    window->hide();
    pump(s);
    showWindow();
    pump(s);
    EXPECT_FALSE(block->editing());
    EXPECT_EQ(block->recording(), std::nullopt);
    EXPECT_EQ(block->changeLink()->label(), q(t.change()));
    click(s, block->row(HotkeyGroup::center));
    EXPECT_EQ(block->recording(), std::nullopt) << "a row outside Change mode does not record";
    EXPECT_FALSE(s.world.hotkeys.empty());
  }
}

TEST_F(HotkeyBlock, KeyBoxTakesShortcutOverridesAndEveryKey) {
  recordRow(HotkeyGroup::center);
  QWidget* box = block->recorder()->keyBox();
  ASSERT_TRUE(box->hasFocus());
  QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Tab, Qt::NoModifier, 15 + 8, 0, 0);
  // Qt events start out accepted, so the flag is cleared first; finding it set afterwards proves
  // that the box accepted the event.
  override.ignore();
  QApplication::sendEvent(box, &override);
  EXPECT_TRUE(override.isAccepted());
  // Tab does not move the focus away.
  key(KEY_TAB);
  EXPECT_TRUE(box->hasFocus());
  // Tab is treated like any key without a modifier: it is refused with the hint, and recording
  // goes on.
  EXPECT_TRUE(block->needModifier());
}

// A keyboard user ends a recording with a key and goes on from the same row: the focus must not fall to a
// control elsewhere in the window, where the next Space would act unseen.
TEST_F(HotkeyBlock, TheKeyThatEndsRecordingLeavesTheFocusOnItsRow) {
  struct Case {
    const char* name;
    int evdev;
    Qt::KeyboardModifiers modifiers;
  };
  for (const Case& c : std::vector<Case>{{"Escape cancels", KEY_ESC, {}},
                                         {"Backspace switches the group off", KEY_BACKSPACE, {}},
                                         {"a free combination is taken", KEY_K, kCtrlAlt}}) {
    SCOPED_TRACE(c.name);
    recordRow(HotkeyGroup::center);
    key(c.evdev, c.modifiers);
    ASSERT_EQ(block->recording(), std::nullopt);
    kit::SettingsRow* row = block->row(HotkeyGroup::center);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->hasFocus());
    EXPECT_TRUE(row->showsFocusRing());
    // The row records on Space only because Change mode outlives the recording that the key ended.
    QTest::keyClick(row, Qt::Key_Space);
    pump(s);
    EXPECT_EQ(block->recording(), HotkeyGroup::center) << "Space records the same group again";
    // Ends the recording that Space began, so that the next case can open the row afresh.
    key(KEY_ESC);
  }
}

TEST_F(HotkeyBlock, RefusedHotKeysAreListedUnderTheGroup) {
  // The host refuses a hot key at the moment of registering, so the combination has to be taken
  // before the controller registers again. `notify()` then lets the block show the result.
  s.world.takenHotkeys.insert({0x08, Hotkey::kControl | Hotkey::kOption});  // Ctrl+Alt+C of Center
  s.c()._registerHotkeys();
  s.c().notify();
  pump(s);
  ASSERT_TRUE(block->conflictsLine()->isVisible());
  EXPECT_EQ(block->conflictsLine()->text(), q(texts().hotkeysTaken("Ctrl+Alt+C")));
}

TEST_F(HotkeyBlock, TheBuiltInDisplaysKeyIsListedOnlyWhereThereIsOne) {
  EXPECT_NE(block->row(HotkeyGroup::builtinDisplay), nullptr);
  s.c().displayStatus.builtinOnline = false;
  s.c().notify();
  pump(s);
  EXPECT_EQ(block->row(HotkeyGroup::builtinDisplay), nullptr);
  EXPECT_NE(block->row(HotkeyGroup::restore), nullptr);
  // `builtinOnline` is still false here. The row comes back because of `builtinDisabled` alone: a
  // display that was switched off needs its key to be switched on again.
  s.c().displayStatus.builtinDisabled = true;
  s.c().notify();
  pump(s);
  EXPECT_NE(block->row(HotkeyGroup::builtinDisplay), nullptr) << "dark, but there";
}

TEST_F(HotkeyBlock, GoingAwayWhileRecordingRegistersAgain) {
  recordRow(HotkeyGroup::center);
  EXPECT_TRUE(s.world.hotkeys.empty());
  // No key or click ends this recording, so the register call that follows can come only from the
  // block going away.
  delete block;
  block = nullptr;
  pump(s);
  EXPECT_EQ(hotkeyCalls(), (std::vector<std::string>{"pause", "register"}));
  EXPECT_FALSE(s.world.hotkeys.empty());
}

}  // namespace
}  // namespace mosaro::ui::test
