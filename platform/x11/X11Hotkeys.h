#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/SystemHotkeys.h"

namespace mosaro::platform::x11 {

class X11Desktop;
class XConnection;
class XInput;

// System hot keys as passive grabs of the root window on the backend's connection. A key is grabbed with
// and without Caps Lock and Num Lock so that the locks never matter. Presses are told once per press: a
// press of a key already down, or one that comes with a release at the same server time, is the key
// repeating. A new keyboard map moves every key to the key code that now types its symbol. Main thread.
class X11Hotkeys final : public SystemHotkeys {
 public:
  X11Hotkeys(XConnection& x, XInput& input, X11Desktop& desktop);
  ~X11Hotkeys() override;

  bool registerHotkey(std::uint32_t id, std::uint16_t keyCode, std::uint32_t modifiers) override;
  void unregisterHotkey(std::uint32_t id) override;
  Subscription listen(std::function<void(const HotkeyEvent&)> handler) override;

  // Grabs every key again from its symbol; a key another client holds now is lost, and one lost at an
  // earlier change is taken again where its key code is free. Called after the keymap was read again.
  void keymapChanged();
  // Presses of a key that was down already (auto-repeat), for tests.
  std::uint64_t repeatsIgnored() const { return repeats_; }

 private:
  struct Grab {
    std::uint32_t keysym = 0;
    std::uint16_t evdev = 0;
    std::uint16_t modifiers = 0;  // X core modifiers
    xcb_keycode_t keycode = 0;
    bool live = false;
  };

  // Grabs the key with each lock combination; on any refusal ungrabs what it took and answers false.
  bool grab(xcb_keycode_t keycode, std::uint16_t modifiers);
  // The same for several keys (key code, modifiers) at once, answering for each whether it is held.
  std::vector<bool> grab(const std::vector<std::pair<xcb_keycode_t, std::uint16_t>>& keys);
  void ungrab(xcb_keycode_t keycode, std::uint16_t modifiers);
  void handle(const xcb_generic_event_t& event);
  void tell(const HotkeyEvent& event);

  XConnection& x_;
  XInput& input_;
  std::map<std::uint32_t, Grab> grabs_;
  std::set<xcb_keycode_t> down_;
  xcb_keycode_t lastReleased_ = 0;
  xcb_timestamp_t lastReleaseTime_ = 0;
  std::uint64_t repeats_ = 0;
  Subscription raw_;
  std::map<std::uint64_t, std::function<void(const HotkeyEvent&)>> listeners_;
  std::uint64_t nextListener_ = 1;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mosaro::platform::x11
