#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QTest>

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "Scenario.h"
#include "ViewTesting.h"
#include "QtOnXServer.h"
#include "XServer.h"
#include "controller/MosaroController.h"
#include "ui/kit/Section.h"
#include "ui/kit/SettingsRow.h"
#include "ui/pages/Hotkeys.h"

namespace mosaro::ui::test {
namespace {

using std::chrono::milliseconds;

mosaro::testing::XServer* server = nullptr;

// One X server with openbox and the widget toolkit on it, for the whole program.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new mosaro::testing::QtOnXServer(server));

// X key codes of the evdev keys: evdev + 8.
constexpr xcb_keycode_t x(int evdev) { return static_cast<xcb_keycode_t>(evdev + 8); }

class RecorderOnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    connection_ = xcb_connect(server->display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection_), 0);
    s.oneScreen();
    s.start();
    window_ = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window_.get());
    block = new Hotkeys(s.c(), window_.get());
    column->addWidget(block);
    window_->resize(440, 640);
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    pump(s);
  }
  void TearDown() override {
    window_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    run({"setxkbmap", "us"});
    xcb_disconnect(connection_);
  }
  void run(std::vector<std::string> argv) {
    argv[0] = mosaro::testing::findProgram(argv[0]);
    auto program = server->start(argv);
    ASSERT_EQ(program->wait(std::chrono::seconds(10)), 0) << argv[0];
  }
  // Holds `modifiers` down and presses `key` through XTEST, as a keyboard would, then a round trip so the
  // server has sent the events. The modifiers stay down until release(): the recorder reads the
  // keyboard's state when it handles the key.
  void press(const std::vector<xcb_keycode_t>& modifiers, xcb_keycode_t key) {
    for (const xcb_keycode_t m : modifiers) fake(XCB_KEY_PRESS, m);
    fake(XCB_KEY_PRESS, key);
    sync();
  }
  void release(const std::vector<xcb_keycode_t>& modifiers, xcb_keycode_t key) {
    fake(XCB_KEY_RELEASE, key);
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) fake(XCB_KEY_RELEASE, *m);
    sync();
  }
  void fake(std::uint8_t type, xcb_keycode_t code) {
    xcb_test_fake_input(connection_, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  }
  void sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }
  // Presses the combination, waits until the recorder is done with it, and lets the keys go.
  bool type(const std::vector<xcb_keycode_t>& modifiers, xcb_keycode_t key, const std::function<bool()>& handled) {
    press(modifiers, key);
    const bool done = waitFor(handled);
    release(modifiers, key);
    QTest::qWait(0);
    return done;
  }
  void recordCenter() {
    if (!block->editing()) {
      QTest::mouseClick(block->changeLink(), Qt::LeftButton, {}, block->changeLink()->rect().center());
      pump(s);
    }
    kit::SettingsRow* row = block->row(HotkeyGroup::center);
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    pump(s);
    ASSERT_EQ(block->recording(), HotkeyGroup::center);
    ASSERT_TRUE(QTest::qWaitFor([&] { return block->recorder()->keyBox()->hasFocus(); }));
  }
  // Waits, handling Qt's events and the library's loop, until `done` holds.
  bool waitFor(const std::function<bool()>& done) {
    return QTest::qWaitFor([&] {
      s.loop.runPending();
      return done();
    }, 5000);
  }
  std::optional<Hotkey> stored() {
    const std::optional<Hotkey>* entry = s.c().config.hotkeys.find(HotkeyGroup::center);
    return entry ? *entry : std::nullopt;
  }

  mosaro::testing::Scenario s;
  std::unique_ptr<QWidget> window_;
  Hotkeys* block = nullptr;
  xcb_connection_t* connection_ = nullptr;
};

constexpr int kCtrlOpt = Hotkey::kControl | Hotkey::kOption;

TEST_F(RecorderOnX11, KeysTypedReachTheRecorderAsPhysicalKeysWithTheirModifiers) {
  const auto finished = [&] { return !block->recording(); };
  recordCenter();
  // A plain letter asks for a modifier and recording goes on.
  ASSERT_TRUE(type({}, x(KEY_P), [&] { return block->needModifier(); }));
  EXPECT_EQ(block->recording(), HotkeyGroup::center);
  ASSERT_TRUE(type({x(KEY_LEFTCTRL), x(KEY_LEFTALT)}, x(KEY_P), finished));
  EXPECT_EQ(stored(), Hotkey(0x23, kCtrlOpt));

  recordCenter();
  ASSERT_TRUE(type({x(KEY_LEFTMETA), x(KEY_LEFTSHIFT)}, x(KEY_F5), finished));
  EXPECT_EQ(stored(), Hotkey(0x60, Hotkey::kCommand | Hotkey::kShift));

  // Escape by its physical key stops recording and keeps the hot key.
  recordCenter();
  ASSERT_TRUE(type({}, x(KEY_ESC), finished));
  EXPECT_EQ(stored(), Hotkey(0x60, Hotkey::kCommand | Hotkey::kShift));
}

TEST_F(RecorderOnX11, UnderARussianLayoutTheKeysKeepTheirPlaces) {
  run({"setxkbmap", "-layout", "ru"});
  // The layout is in force: the key where K sits gives Cyrillic el.
  auto* mapping = xcb_get_keyboard_mapping_reply(connection_, xcb_get_keyboard_mapping(connection_, x(KEY_K), 1), nullptr);
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(xcb_get_keyboard_mapping_keysyms(mapping)[0], 0x6ccu);
  std::free(mapping);
  const auto finished = [&] { return !block->recording(); };
  recordCenter();
  // The key where K sits types a Cyrillic letter; the hot key is the key's place, macOS's K.
  ASSERT_TRUE(type({x(KEY_LEFTCTRL), x(KEY_LEFTALT)}, x(KEY_K), finished));
  EXPECT_EQ(stored(), Hotkey(0x28, kCtrlOpt));

  recordCenter();
  ASSERT_TRUE(type({}, x(KEY_BACKSPACE), finished));
  ASSERT_TRUE(s.c().config.hotkeys.contains(HotkeyGroup::center));
  EXPECT_EQ(stored(), std::nullopt) << "switched off";
}

// The global grab finds a key by the symbol the layout gives it, so a letter is recorded as the letter the
// key types, not by its place: otherwise the key pressed is shown and grabbed as another one.
TEST_F(RecorderOnX11, LettersAreRecordedAsTheLayoutTypesThem) {
  struct Case {
    const char* name;
    const char* layout;
    int evdev;
    int code;
  };
  const Case cases[] = {
      {"US Y is Y", "us", KEY_Y, 0x10},
      {"German Z sits where US has Y", "de", KEY_Y, 0x06},
      {"German Y sits where US has Z", "de", KEY_Z, 0x10},
      {"French A sits where US has Q", "fr", KEY_Q, 0x00},
      {"French digits keep their places", "fr", KEY_0, 0x1d},
      {"a Cyrillic letter is its place", "ru", KEY_K, 0x28},
  };
  const auto finished = [&] { return !block->recording(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run({"setxkbmap", "-layout", c.layout});
    recordCenter();
    ASSERT_TRUE(type({x(KEY_LEFTCTRL), x(KEY_LEFTALT)}, x(c.evdev), finished));
    EXPECT_EQ(stored(), Hotkey(c.code, kCtrlOpt));
  }
}

// A combination another program holds with a passive grab must still reach the recorder, so that the user
// can pick it and be told it is taken, instead of pressing keys that silently do nothing. Once recording
// ends the keyboard is the other program's again.
TEST_F(RecorderOnX11, TakesKeysAnotherProgramHoldsOnlyWhileRecording) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  constexpr std::uint16_t kXCtrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
  xcb_generic_error_t* refused = xcb_request_check(
      connection_, xcb_grab_key_checked(connection_, 1, root, kXCtrlAlt, x(KEY_J), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  ASSERT_EQ(refused, nullptr);
  const auto finished = [&] { return !block->recording(); };
  recordCenter();
  ASSERT_TRUE(type({x(KEY_LEFTCTRL), x(KEY_LEFTALT)}, x(KEY_J), finished));
  EXPECT_EQ(stored(), Hotkey(0x26, kCtrlOpt));

  // Drop what the grab may have got so far, then the same keys go to the other program again.
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
  press({x(KEY_LEFTCTRL), x(KEY_LEFTALT)}, x(KEY_J));
  release({x(KEY_LEFTCTRL), x(KEY_LEFTALT)}, x(KEY_J));
  bool heard = false;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    if ((event->response_type & 0x7f) == XCB_KEY_PRESS) heard = true;
    std::free(event);
  }
  EXPECT_TRUE(heard);
  xcb_ungrab_key(connection_, x(KEY_J), root, kXCtrlAlt);
  sync();
}

// Going to another window while recording ends it, as a tap outside does: the hot keys are off only
// while the recorder listens, never behind the user's back in another program.
TEST_F(RecorderOnX11, AnotherWindowTakingTheFocusEndsRecording) {
  recordCenter();
  QWidget other;
  other.resize(200, 100);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_TRUE(waitFor([&] { return !block->recording(); }));
  const auto& journal = s.world.journal;
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.back().call.function, "mosaro_register_hotkey") << "the hot keys work again";
}

}  // namespace
}  // namespace mosaro::ui::test
