// System hot keys as root grabs on a private X server with openbox.
#include <xcb/xcb.h>

#include "OnXServer.h"
#include "WaitCounter.h"
#include "platform/sim/VirtualMainLoop.h"
#include "platform/x11/KeyTable.h"
#include "platform/x11/X11Platform.h"

namespace mosaro::platform::x11 {
namespace {

using namespace std::chrono_literals;
using platform::HotkeyModifier::command;
using platform::HotkeyModifier::control;
using platform::HotkeyModifier::shift;

// Mac virtual key codes, the form registerHotkey and postKey take; keyForMacCode gives the keysym
// and evdev code behind each.
constexpr std::uint16_t kA = 0, kS = 1, kD = 2, kF = 3;

// Each test works on an X11Platform driven by a loop the test runs itself, so it has to pump or
// settle before it looks at what the listener collected in `presses` and `changes`.
class HotkeysOnX11Test : public OnXServer {
 protected:
  void SetUp() override {
    OnXServer::SetUp();
    loop = std::make_shared<sim::VirtualMainLoop>();
    std::string error;
    platform = X11Platform::open(loop, server().display(), error);
    ASSERT_TRUE(platform) << error;
    // Not owned here: the platform keeps the hot keys, so the pointer is good only until TearDown
    // resets it. The concrete type gives the tests repeatsIgnored() and keymapChanged().
    hotkeys = static_cast<X11Hotkeys*>(platform->hotkeys());
    listening = hotkeys->listen([this](const HotkeyEvent& e) {
      if (e.kind == HotkeyEvent::Kind::pressed) presses.push_back(e.id);
      // Losses and regains share one list, so a test can check their order as well as their
      // number.
      if (e.kind != HotkeyEvent::Kind::pressed) changes.emplace_back(e.kind, e.id);
    });
  }

  // The listener goes first, while the hot keys it was registered with still exist.
  void TearDown() override {
    listening.cancel();
    platform.reset();
  }

  // For results that arrive at a time the test doesn't control, such as a new keymap; gives false
  // if `done` did not hold within `timeout`.
  bool pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = bound) {
    return loop->scheduler().pumpUntil(done, timeout);
  }

  // Runs an X client program to its end.
  void run(std::vector<std::string> argv) {
    // The path found replaces the bare name in this function's own copy of the arguments. The
    // program's exit says only that it is finished: our connection may not have read the events it
    // caused, so callers pump or settle afterwards.
    argv[0] = testing::findProgram(argv[0]);
    auto program = server().start(argv);
    ASSERT_EQ(program->wait(bound), 0) << argv[0];
  }

  // Everything the server did before reaches us and is handled: a property change of our own is the
  // marker that the events before it were read.
  void settle() {
    XConnection& c = platform->connection();
    // The server sends PropertyNotify only to clients that selected it, so this has to come before
    // the change below.
    c.selectEvents(c.helperWindow(), XCB_EVENT_MASK_PROPERTY_CHANGE);
    // Watching starts before the change is sent, so its event cannot slip by. The type is tested
    // before the cast, and the window too, so that another window's property change does not end
    // the wait.
    auto marker = c.watch([&c](const xcb_generic_event_t& e) {
      return eventType(e) == XCB_PROPERTY_NOTIFY &&
             reinterpret_cast<const xcb_property_notify_event_t&>(e).window == c.helperWindow();
    });
    const char byte = 'm';
    // The value is of no interest: replacing a property with the same byte still raises an event,
    // so settle() works any number of times.
    xcb_change_property(c.raw(), XCB_PROP_MODE_REPLACE, c.helperWindow(), XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 1,
                        &byte);
    // xcb buffers requests; unsent, the marker would never come back and the wait would run out.
    c.flush();
    EXPECT_TRUE(marker->wait(bound));
    // Work the events left queued on the loop runs here, before the caller looks at the results.
    loop->runPending();
  }

  // One stroke of the key with the modifiers held around it, through XTEST, and the presses it gave.
  std::vector<std::uint32_t> stroke(std::uint16_t macCode, std::uint64_t flags) {
    // Only this stroke's presses are returned. As settle() runs before the return, an empty result
    // means that no press came, not that the test looked too early.
    presses.clear();
    EXPECT_TRUE(platform->xinput().postKey(macCode, flags));
    settle();
    return presses;
  }

  std::shared_ptr<sim::VirtualMainLoop> loop;
  std::shared_ptr<X11Platform> platform;
  X11Hotkeys* hotkeys = nullptr;
  Subscription listening;
  std::vector<std::uint32_t> presses;
  std::vector<std::pair<HotkeyEvent::Kind, std::uint32_t>> changes;  // keys lost and regained
};

TEST_F(HotkeysOnX11Test, EachPressGivesOneEventWhateverTheLocks) {
  ASSERT_TRUE(hotkeys->registerHotkey(100, kA, command));
  ASSERT_TRUE(hotkeys->registerHotkey(7, kS, control | shift));
  EXPECT_EQ(stroke(kA, macflags::command), std::vector<std::uint32_t>{100});
  EXPECT_EQ(stroke(kS, macflags::control | macflags::shift), std::vector<std::uint32_t>{7});
  EXPECT_TRUE(stroke(kA, macflags::command | macflags::shift).empty()) << "other modifiers are another key";
  EXPECT_TRUE(stroke(kA, 0).empty());

  // The locks add up: the first round has Caps Lock on, the second Caps Lock and Num Lock. An X
  // grab matches the exact modifier state, lock bits included, so a grab of the bare combination
  // would miss both strokes.
  for (const char* lock : {"Caps_Lock", "Num_Lock"}) {
    run({"xdotool", "key", lock});
    EXPECT_EQ(stroke(kA, macflags::command), std::vector<std::uint32_t>{100}) << lock << " on";
  }
  // A second press turns each lock off again, so the check after unregistering runs without them.
  run({"xdotool", "key", "Caps_Lock", "Num_Lock"});

  hotkeys->unregisterHotkey(100);
  EXPECT_TRUE(stroke(kA, macflags::command).empty());
}

TEST_F(HotkeysOnX11Test, ACombinationAnotherClientGrabbedIsRefusedAndRaisesNothing) {
  auto client = startClient();
  const xcb_keycode_t s = platform->xinput().keycodeFor(keyForMacCode(kS)->keysym, keyForMacCode(kS)->evdev);
  // The client takes Super (mod4) with S, the combination that `command` stands for here. X gives
  // a key and modifier combination to one client at a time, so ours must be refused.
  client->send("grab\t" + std::to_string(s) + "\t" + std::to_string(xmods::mod4));
  ASSERT_EQ(client->expect("grabbed ", bound), "ok");
  EXPECT_FALSE(hotkeys->registerHotkey(3, kS, command));
  EXPECT_TRUE(stroke(kS, macflags::command).empty());
  // Control with the same key is a combination of its own, which the other client's grab does not
  // cover.
  EXPECT_TRUE(hotkeys->registerHotkey(4, kS, control)) << "the refusal left no grab of ours behind";
  EXPECT_EQ(stroke(kS, macflags::control), std::vector<std::uint32_t>{4});
}

TEST_F(HotkeysOnX11Test, AHeldKeyGivesOneEventThoughItRepeats) {
  // Repeats start after 150 ms and come 40 a second, one each 25 ms, so the two awaited below are
  // soon there.
  run({"xset", "r", "rate", "150", "40"});
  ASSERT_TRUE(hotkeys->registerHotkey(9, kA, command));
  presses.clear();
  // Only the press is sent; the release follows once repeats have been seen.
  ASSERT_TRUE(platform->xinput().postKeyEvent(kA, macflags::command, true));
  // The server repeats the key after 150 ms; wait for repeats to arrive.
  EXPECT_TRUE(pump([&] { return hotkeys->repeatsIgnored() >= 2; }, 5s));
  ASSERT_TRUE(platform->xinput().postKeyEvent(kA, macflags::command, false));
  settle();
  EXPECT_EQ(presses, std::vector<std::uint32_t>{9});
  // The repeat rate belongs to the server and outlasts the xset run that set it.
  run({"xset", "r", "rate", "660", "25"});
}

TEST_F(HotkeysOnX11Test, AKeyFollowsItsSymbolToAnotherKeyCode) {
  const KeyCap a = *keyForMacCode(kA);
  const xcb_keycode_t before = platform->xinput().keycodeFor(a.keysym, a.evdev);
  // A key code that differs from `before`: 24, or 25 if the symbol already sits on 24. With A on
  // 38, for example, `other` is 24.
  const xcb_keycode_t other = before == 24 ? 25 : 24;
  ASSERT_TRUE(hotkeys->registerHotkey(1, kA, command));
  // The old key code gets z in the same run, so that the symbol is found on `other` alone.
  run({"xmodmap", "-e", "keycode " + std::to_string(before) + " = z", "-e",
       "keycode " + std::to_string(other) + " = a A"});
  // xmodmap's exit shows only that the server has the new map; a stroke makes sense once our own
  // lookup has moved too.
  ASSERT_TRUE(pump([&] { return platform->xinput().keycodeFor(a.keysym, a.evdev) == other; }));
  EXPECT_EQ(stroke(kA, macflags::command), std::vector<std::uint32_t>{1});
  // Puts back both keys, `other` with the letter that belongs to it: q on 24, w on 25. The hot key
  // must follow without a second registerHotkey.
  run({"xmodmap", "-e", "keycode " + std::to_string(before) + " = a A", "-e",
       "keycode " + std::to_string(other) + " = " + (other == 24 ? "q Q" : "w W")});
  ASSERT_TRUE(pump([&] { return platform->xinput().keycodeFor(a.keysym, a.evdev) == before; }));
  EXPECT_EQ(stroke(kA, macflags::command), std::vector<std::uint32_t>{1});
}

// A layout that puts a key where another program holds the combination loses it; going back to a layout
// whose key code is free brings it back, without waiting for the hot keys to be registered again.
TEST_F(HotkeysOnX11Test, AKeyLostToAnotherClientComesBackWithTheNextKeymap) {
  const KeyCap a = *keyForMacCode(kA);
  const xcb_keycode_t before = platform->xinput().keycodeFor(a.keysym, a.evdev);
  const xcb_keycode_t other = before == 24 ? 25 : 24;
  ASSERT_TRUE(hotkeys->registerHotkey(1, kA, command));
  auto client = startClient();
  // Grabbed while `other` still carries its old letter, so the combination is already taken when A
  // moves there.
  client->send("grab\t" + std::to_string(other) + "\t" + std::to_string(xmods::mod4));
  ASSERT_EQ(client->expect("grabbed ", bound), "ok");
  run({"xmodmap", "-e", "keycode " + std::to_string(before) + " = z", "-e",
       "keycode " + std::to_string(other) + " = a A"});
  ASSERT_TRUE(pump([&] { return platform->xinput().keycodeFor(a.keysym, a.evdev) == other; }));
  EXPECT_TRUE(stroke(kA, macflags::command).empty()) << "the other client has it";
  using Change = std::pair<HotkeyEvent::Kind, std::uint32_t>;
  EXPECT_EQ(changes, (std::vector<Change>{{HotkeyEvent::Kind::lost, 1}}));

  client->send("ungrab\t" + std::to_string(other) + "\t" + std::to_string(xmods::mod4));
  ASSERT_TRUE(client->expect("ungrabbed", bound).has_value());
  run({"xmodmap", "-e", "keycode " + std::to_string(before) + " = a A", "-e",
       "keycode " + std::to_string(other) + " = " + (other == 24 ? "q Q" : "w W")});
  ASSERT_TRUE(pump([&] { return platform->xinput().keycodeFor(a.keysym, a.evdev) == before; }));
  EXPECT_EQ(stroke(kA, macflags::command), std::vector<std::uint32_t>{1});
  // `changes` is not cleared in between, so this is the whole history: one loss, then one return.
  EXPECT_EQ(changes, (std::vector<Change>{{HotkeyEvent::Kind::lost, 1}, {HotkeyEvent::Kind::regained, 1}}));
}

// Each wait for the server costs a slow connection (a remote display) its latency once: a new keyboard map
// takes every key again in one wait however many are registered, and a key another client holds by then
// is lost alone, leaving none of its grabs behind.
TEST_F(HotkeysOnX11Test, ANewKeymapTakesEveryKeyAgainInOneWait) {
  // Only `slow` connects through the counter; the fixture's platform, the client and xmodmap go to
  // the server directly and add no turns. Declared first, the counter outlives that connection.
  testing::WaitCounter counter(server().display());
  std::string error;
  auto slow = X11Platform::open(loop, counter.display(), error);
  ASSERT_TRUE(slow) << error;
  auto* keys = static_cast<X11Hotkeys*>(slow->hotkeys());
  std::vector<std::pair<HotkeyEvent::Kind, std::uint32_t>> told;
  Subscription telling = keys->listen([&](const HotkeyEvent& e) { told.emplace_back(e.kind, e.id); });
  std::uint32_t id = 1;
  // The ids run A 1, S 2, D 3, F 4, and A with Control and Shift 5; the loss expected below is
  // therefore id 2.
  for (const std::uint16_t key : {kA, kS, kD, kF}) ASSERT_TRUE(keys->registerHotkey(id++, key, command));
  ASSERT_TRUE(keys->registerHotkey(id++, kA, control | shift));

  // The new map puts S where another client holds it with Super.
  const KeyCap s = *keyForMacCode(kS);
  const xcb_keycode_t before = slow->xinput().keycodeFor(s.keysym, s.evdev);
  const xcb_keycode_t other = before == 24 ? 25 : 24;
  auto client = startClient();
  client->send("grab\t" + std::to_string(other) + "\t" + std::to_string(xmods::mod4));
  ASSERT_EQ(client->expect("grabbed ", bound), "ok");
  run({"xmodmap", "-e", "keycode " + std::to_string(before) + " = z", "-e",
       "keycode " + std::to_string(other) + " = s S"});
  ASSERT_TRUE(pump([&] { return slow->xinput().keycodeFor(s.keysym, s.evdev) == other; }));
  using Change = std::pair<HotkeyEvent::Kind, std::uint32_t>;
  EXPECT_EQ(told, (std::vector<Change>{{HotkeyEvent::Kind::lost, 2}}));

  // Clears what is still under way, so that the count starts from a quiet connection.
  slow->connection().roundTrip();
  const int turns = counter.turns();
  // Called directly, with the map unchanged: all five hot keys are taken again, and a wait for
  // each would show as five turns instead of one.
  keys->keymapChanged();
  EXPECT_LE(counter.turns() - turns, 1);
  // S is refused again in this pass, but a key already lost must not be reported a second time.
  EXPECT_EQ(told, (std::vector<Change>{{HotkeyEvent::Kind::lost, 2}})) << "nothing changed since";

  const auto code = [&](std::uint16_t key) {
    return std::to_string(slow->xinput().keycodeFor(keyForMacCode(key)->keysym, keyForMacCode(key)->evdev));
  };
  struct Row {
    const char* what;
    std::string keycode;
    std::uint16_t modifiers;
    const char* answer;
  };
  // The client's own grabs probe ours: "refused" means that we hold the combination, "ok" that it
  // was free. The client itself holds only plain Super on `other`, so the two lock rows would be
  // refused if the failed attempt had left a variant behind.
  const Row rows[] = {
      {"a key taken again", code(kA), xmods::mod4, "refused"},
      {"the last key taken again", code(kF), xmods::mod4, "refused"},
      {"another combination of a key taken again", code(kA), xmods::control | xmods::shift | xmods::lock, "refused"},
      {"the lost key's grab with Caps Lock, let go", std::to_string(other), xmods::mod4 | xmods::lock, "ok"},
      {"the lost key's grab with Num Lock, let go", std::to_string(other), xmods::mod4 | xmods::mod2, "ok"},
  };
  for (const Row& row : rows) {
    client->send("grab\t" + row.keycode + "\t" + std::to_string(row.modifiers));
    EXPECT_EQ(client->expect("grabbed ", bound), row.answer) << row.what;
  }
  telling.cancel();
  client.reset();
  run({"xmodmap", "-e", "keycode " + std::to_string(before) + " = s S", "-e",
       "keycode " + std::to_string(other) + " = " + (other == 24 ? "q Q" : "w W")});
}

}  // namespace
}  // namespace mosaro::platform::x11
