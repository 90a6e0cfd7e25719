/*
 * Turns macOS key codes and modifier flags into X key events, and asks the server for the
 * pointer's place and the idle time. Both ways of sending a key look the code up with
 * keyForMacCode() and then pass through keycodeFor(), which searches the keymap table in symbols_.
 * That table is shared state: lookups and its replacement in keymapChanged() take mutex_, which is
 * not recursive, so none of them may be called with it held.
 */
#include "platform/x11/XInput.h"

#include <xcb/screensaver.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <vector>

#include "platform/x11/XConnection.h"

namespace mosaro::platform::x11 {

XInput::XInput(XConnection& x) : x_(x), symbols_(xcb_key_symbols_alloc(x.raw())) {}

XInput::~XInput() {
  if (symbols_) xcb_key_symbols_free(symbols_);
}

// The old table is freed under the lock, so no lookup on another thread can still be reading it.
void XInput::keymapChanged() {
  std::lock_guard lock(mutex_);
  if (symbols_) xcb_key_symbols_free(symbols_);
  symbols_ = xcb_key_symbols_alloc(x_.raw());
}

xcb_keycode_t XInput::keycodeFor(std::uint32_t keysym, std::uint16_t evdev) {
  std::lock_guard lock(mutex_);
  xcb_keycode_t found = 0;
  if (symbols_) {
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym)) {
      // The list holds every key code that types the symbol; the first is used, and the list is
      // ours to free.
      found = codes[0];
      std::free(codes);
    }
  }
  // X key codes are evdev codes plus 8: evdev 30 becomes 38.
  if (found == XCB_NO_SYMBOL) found = static_cast<xcb_keycode_t>(evdev + 8);  // a layout without the symbol
  return found;
}

std::uint32_t XInput::keysymOf(xcb_keycode_t keycode) {
  std::lock_guard lock(mutex_);
  return symbols_ ? xcb_key_symbols_get_keysym(symbols_, keycode, 0) : 0;
}

bool XInput::postKey(std::uint16_t macCode, std::uint64_t flags) {
  // A press that fails has sent nothing, so skipping the release leaves no key held.
  return postKeyEvent(macCode, flags, true) && postKeyEvent(macCode, flags, false);
}

bool XInput::postKeyEvent(std::uint16_t macCode, std::uint64_t flags, bool down) {
  const auto* xtest = xcb_get_extension_data(x_.raw(), &xcb_test_id);
  if (!xtest || !xtest->present) return false;
  const auto cap = keyForMacCode(macCode);
  if (!cap) return false;
  std::vector<xcb_keycode_t> held;
  // Worked out afresh for each half: a release must get the same flags as its press, or a modifier
  // stays down.
  for (const auto& m : modifierKeys())
    if (flags & m.flag) held.push_back(keycodeFor(m.keysym, m.evdev));
  const xcb_keycode_t key = keycodeFor(cap->keysym, cap->evdev);
  auto fake = [&](std::uint8_t type, xcb_keycode_t code) {
    xcb_test_fake_input(x_.raw(), type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  };
  if (down) {
    for (auto code : held) fake(XCB_KEY_PRESS, code);
    fake(XCB_KEY_PRESS, key);
  } else {
    fake(XCB_KEY_RELEASE, key);
    // Reverse order, so modifiers nest: pressed A, B, key; released key, B, A.
    for (auto it = held.rbegin(); it != held.rend(); ++it) fake(XCB_KEY_RELEASE, *it);
  }
  x_.flush();
  return true;
}

bool XInput::sendKeyEvent(xcb_window_t window, std::uint16_t macCode, std::uint64_t flags, bool down) {
  const auto cap = keyForMacCode(macCode);
  if (!cap || window == XCB_NONE) return false;
  xcb_key_press_event_t e{};
  e.response_type = down ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
  e.detail = keycodeFor(cap->keysym, cap->evdev);
  e.time = XCB_CURRENT_TIME;
  e.root = x_.root();
  e.event = window;
  e.child = XCB_NONE;
  // No modifier key is pressed here; the receiver learns of modifiers from this mask alone.
  e.state = xModifiersFromMac(flags);
  e.same_screen = 1;
  xcb_send_event(x_.raw(), 0, window, down ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                 reinterpret_cast<const char*>(&e));
  x_.flush();
  return true;
}

std::optional<XInput::Pointer> XInput::pointer() {
  auto* reply = xcb_query_pointer_reply(x_.raw(), xcb_query_pointer(x_.raw(), x_.root()), nullptr);
  if (!reply) return std::nullopt;
  Pointer p{reply->root_x, reply->root_y, reply->mask, reply->same_screen != 0};
  std::free(reply);
  return p;
}

std::optional<double> XInput::idleSeconds() {
  const auto* saver = xcb_get_extension_data(x_.raw(), &xcb_screensaver_id);
  if (!saver || !saver->present) return std::nullopt;
  auto* reply = xcb_screensaver_query_info_reply(x_.raw(), xcb_screensaver_query_info(x_.raw(), x_.root()), nullptr);
  if (!reply) return std::nullopt;
  // Dividing by a double keeps the fraction: 1500 ms gives 1.5.
  const double seconds = reply->ms_since_user_input / 1000.0;
  std::free(reply);
  return seconds;
}

}  // namespace mosaro::platform::x11
