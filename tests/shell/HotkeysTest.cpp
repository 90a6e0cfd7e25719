/*
 * Checks the hotkey calls of the shell's interface against a simulated key registry that also
 * plays the other programs and the keyboard. A test registers ids, changes or presses keys in the
 * registry, lets the loop run its pending work and then compares the events that came out. Reading
 * the events also empties them, so each check sees just what happened since the last one.
 */
#include <atomic>
#include <thread>

#include "Shell/ShellInterface.h"
#include "ShellFixture.h"

namespace mosaro::shell::testing {
namespace {

using host::JsonValue;
using platform::HotkeyModifier::command;
using platform::HotkeyModifier::control;
using platform::HotkeyModifier::option;
using platform::HotkeyModifier::shift;

// Zero is a real key code here, so it cannot stand for "no key".
constexpr int kA = 0, kS = 1, kOne = 18;

class HotkeysTest : public ShellTest {
 protected:
  HotkeysTest() {
    // The events of the start are read and thrown away, so a test begins with none.
    startEngine();
    events();
  }

  platform::sim::SimHotkeys& keys() { return platform->hotkeyRegistry(); }

  // The ids of the hotkey events that one press (and release) of the combination gives.
  std::vector<int> press(int code, int mods) {
    keys().press(static_cast<std::uint16_t>(code), static_cast<std::uint32_t>(mods));
    // Without the release the key would count as held, and the next press of the same combination
    // would give no event.
    keys().release(static_cast<std::uint16_t>(code), static_cast<std::uint32_t>(mods));
    loop->runPending();
    std::vector<int> ids;
    for (const JsonValue& e : events()) {
      EXPECT_EQ(e.at("type"), "hotkey");
      ids.push_back(e.at("id").get<int>());
    }
    return ids;
  }
};

TEST_F(HotkeysTest, InvalidValuesAreRefusedAndCodeZeroIsTheAKey) {
  struct Row {
    const char* name;
    int id, code, mods;
  };
  // Each row has one bad value. The last shows why the range is checked before narrowing: 0x10000
  // cut to 16 bits is 0, which would register the A key.
  const Row refused[] = {
      {"negative id", -1, kA, command},        {"negative code", 1, -1, command},
      {"negative mask", 1, kA, -1},            {"a bit beside the modifiers", 1, kA, command | 0x1},
      {"caps lock bit", 1, kA, 0x400},         {"no such key", 1, 0x7f, command},
      {"code past 16 bits", 1, 0x10000, command},
  };
  for (const Row& row : refused) EXPECT_FALSE(mosaro_register_hotkey(row.id, row.code, row.mods)) << row.name;
  EXPECT_EQ(keys().registered(), 0u);
  ASSERT_TRUE(mosaro_register_hotkey(7, kA, command | shift | option | control));
  EXPECT_EQ(press(kA, command | shift | option | control), std::vector<int>{7});
  EXPECT_TRUE(press(kA, command).empty()) << "other modifiers are another key";
}

TEST_F(HotkeysTest, AnIdRegisteredAgainKeepsOnlyItsLatestKeyEvenWhenThatIsRefused) {
  ASSERT_TRUE(mosaro_register_hotkey(100, kOne, command | option));
  ASSERT_TRUE(mosaro_register_hotkey(100, kS, command | option));
  EXPECT_TRUE(press(kOne, command | option).empty());
  EXPECT_EQ(press(kS, command | option), std::vector<int>{100});

  // The refused call must still let go of the id's earlier key: 100 held S, asks for a key already
  // taken, and ends with none, so the registry counts 0.
  keys().takeByOtherProgram(kOne, control);
  EXPECT_FALSE(mosaro_register_hotkey(100, kOne, control));
  EXPECT_TRUE(press(kS, command | option).empty()) << "the earlier key went with the refused one";
  EXPECT_TRUE(press(kOne, control).empty());
  EXPECT_EQ(keys().registered(), 0u);

  ASSERT_TRUE(mosaro_register_hotkey(1, kA, control));
  EXPECT_FALSE(mosaro_register_hotkey(2, kA, control)) << "one combination, one id";
}

TEST_F(HotkeysTest, UnregisteringAllKeepsListeningForKeysRegisteredLater) {
  // Unregistering with nothing registered yet must not stop later keys from being heard.
  mosaro_unregister_hotkeys();
  ASSERT_TRUE(mosaro_register_hotkey(91, kA, command));
  ASSERT_TRUE(mosaro_register_hotkey(1, kS, command));
  mosaro_unregister_hotkeys();
  EXPECT_EQ(keys().registered(), 0u);
  EXPECT_TRUE(press(kA, command).empty());
  ASSERT_TRUE(mosaro_register_hotkey(91, kA, command));
  EXPECT_EQ(press(kA, command), std::vector<int>{91});
}

TEST_F(HotkeysTest, AHeldKeyGivesOnePressAndAReleaseNone) {
  ASSERT_TRUE(mosaro_register_hotkey(5, kA, command));
  // Three presses with no release between them are one held key, so one event is expected.
  for (int i = 0; i < 3; ++i) keys().press(kA, command);
  loop->runPending();
  EXPECT_EQ(events().size(), 1u);
  keys().release(kA, command);
  loop->runPending();
  EXPECT_TRUE(events().empty());
}

TEST_F(HotkeysTest, AKeyLostAtAKeyboardChangeIsToldAndSoIsItsReturn) {
  ASSERT_TRUE(mosaro_register_hotkey(100, kOne, control | option));
  ASSERT_TRUE(mosaro_register_hotkey(2, kA, control | option));
  // The loss is told at the keyboard change and for id 100 alone; id 2 still has its key and gives
  // no event.
  keys().takeByOtherProgram(kOne, control | option);
  keys().keyboardChanged();
  loop->runPending();
  EXPECT_EQ(events(), (std::vector<JsonValue>{{{"type", "hotkeyHeld"}, {"id", 100}, {"held", false}}}));
  EXPECT_TRUE(press(kOne, control | option).empty());

  // Id 100 is not registered again: the lost key is remembered and taken back at the next keyboard
  // change.
  keys().freeByOtherProgram(kOne, control | option);
  keys().keyboardChanged();
  loop->runPending();
  EXPECT_EQ(events(), (std::vector<JsonValue>{{{"type", "hotkeyHeld"}, {"id", 100}, {"held", true}}}));
  EXPECT_EQ(press(kOne, control | option), std::vector<int>{100});
  keys().keyboardChanged();
  loop->runPending();
  EXPECT_TRUE(events().empty()) << "nothing changed";
}

TEST_F(HotkeysTest, CallsFromAnotherThreadWaitAndAnswerAsOnTheMainThread) {
  keys().takeByOtherProgram(kS, command);
  // Both start as the opposite of the expected answer, so a call that never answered would fail
  // the test.
  bool registered = false, refused = true;
  std::atomic<bool> done{false};
  std::thread library([&] {
    registered = mosaro_register_hotkey(3, kA, command);
    refused = mosaro_register_hotkey(4, kS, command);
    mosaro_unregister_hotkeys();
    done = true;
  });
  // The calls wait for the main thread, which runs them as it pumps.
  ASSERT_TRUE(loop->scheduler().pumpUntil([&] { return done.load(); }, std::chrono::seconds(10)));
  // Joining before the pump would hang, since the thread's calls wait for this one. The join also
  // makes the two plain bools safe to read.
  library.join();
  EXPECT_TRUE(registered);
  EXPECT_FALSE(refused);
  EXPECT_EQ(keys().registered(), 0u);
}

}  // namespace
}  // namespace mosaro::shell::testing
