/*
 * Sends pointer and key input through XTEST and looks windows up in the window manager's client
 * list; each fake event ends in a round trip, so the server has handled it on return, while
 * clients may react later.
 */
#include "OnXServer.h"

#include <xcb/xtest.h>

#include <algorithm>

#include "platform/x11/WindowFacts.h"

namespace mosaro::platform::x11 {

bool OnXServer::listed(xcb_window_t window) {
  const auto list = readWindowList(*x, Atom::_NET_CLIENT_LIST);
  return std::find(list.begin(), list.end(), window) != list.end();
}

void OnXServer::fakeButton(bool down, std::uint8_t button) {
  // Carries no position: the button acts wherever the pointer already is.
  xcb_test_fake_input(x->raw(), down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0,
                      0, 0);
  x->roundTrip();
}

void OnXServer::fakeKey(std::uint32_t keysym, bool down) {
  const xcb_setup_t* setup = xcb_get_setup(x->raw());
  auto* reply = xcb_get_keyboard_mapping_reply(
      x->raw(), xcb_get_keyboard_mapping(x->raw(), setup->min_keycode, setup->max_keycode - setup->min_keycode + 1),
      nullptr);
  ASSERT_TRUE(reply);
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
  const int per = reply->keysyms_per_keycode;
  const int count = xcb_get_keyboard_mapping_keysyms_length(reply);
  xcb_keycode_t key = 0;
  // The table is flat, `per` symbols to a key: from keycode 8 with 7 each, index 15 gives 8 + 15 /
  // 7 = 10. A shifted symbol finds its key, but Shift is not pressed.
  for (int i = 0; i < count && !key; ++i)
    if (syms[i] == keysym) key = static_cast<xcb_keycode_t>(setup->min_keycode + i / per);
  // Frees `syms` too, and comes before the assertion that may return.
  std::free(reply);
  ASSERT_NE(key, 0) << "no key for symbol " << keysym;
  xcb_test_fake_input(x->raw(), down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  x->roundTrip();
}

void OnXServer::fakeMotion(int px, int py) {
  // Detail 0 makes the coordinates absolute.
  xcb_test_fake_input(x->raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x->root(), static_cast<std::int16_t>(px),
                      static_cast<std::int16_t>(py), 0);
  x->roundTrip();
}

}  // namespace mosaro::platform::x11
