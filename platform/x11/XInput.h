#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/x11/KeyTable.h"

struct _XCBKeySymbols;

namespace mosaro::platform::x11 {

class XConnection;

// Keys, pointer and idle time of the X server's input.
class XInput {
 public:
  explicit XInput(XConnection& x);
  ~XInput();
  XInput(const XInput&) = delete;
  XInput& operator=(const XInput&) = delete;

  // Presses and releases the key of a macOS key code with the modifier keys of `flags` held around it,
  // through XTEST. False when the server lacks XTEST or the code names no key.
  bool postKey(std::uint16_t macCode, std::uint64_t flags);
  // One half of a key stroke through XTEST: a press holds the modifier keys of `flags` down before the
  // key; a release lets them go after it.
  bool postKeyEvent(std::uint16_t macCode, std::uint64_t flags, bool down);
  // A key event sent to one window only (other programs may ignore such events).
  bool sendKeyEvent(xcb_window_t window, std::uint16_t macCode, std::uint64_t flags, bool down);
  // The key symbol of a key code without modifiers; 0 when none.
  std::uint32_t keysymOf(xcb_keycode_t keycode);
  // The X key code typing `cap`: the keymap's key for its symbol, else the key at its position.
  xcb_keycode_t keycodeFor(std::uint32_t keysym, std::uint16_t evdev);
  // Reads the keymap again (after a MappingNotify).
  void keymapChanged();

  struct Pointer {
    int x = 0, y = 0;  // root coordinates
    std::uint16_t state = 0;  // X modifier and button mask
    bool onOurScreen = true;  // false while it is on another screen of the server: x and y are that screen's
  };
  std::optional<Pointer> pointer();
  // Seconds since the last user input, from the screen saver extension; nothing without it.
  std::optional<double> idleSeconds();

 private:
  XConnection& x_;
  std::mutex mutex_;
  _XCBKeySymbols* symbols_ = nullptr;
};

}  // namespace mosaro::platform::x11
