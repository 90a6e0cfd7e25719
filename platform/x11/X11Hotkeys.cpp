#include "platform/x11/X11Hotkeys.h"

#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/x11/KeyTable.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XInput.h"

namespace mosaro::platform::x11 {
namespace {

constexpr std::uint16_t kMatched = xmods::shift | xmods::control | xmods::mod1 | xmods::mod4;
constexpr std::array<std::uint16_t, 4> kLocks = {0, xmods::lock, xmods::mod2, xmods::lock | xmods::mod2};

std::uint16_t xModifiers(std::uint32_t mask) {
  std::uint16_t x = 0;
  if (mask & HotkeyModifier::command) x |= xmods::mod4;
  if (mask & HotkeyModifier::shift) x |= xmods::shift;
  if (mask & HotkeyModifier::option) x |= xmods::mod1;
  if (mask & HotkeyModifier::control) x |= xmods::control;
  return x;
}

}  // namespace

X11Hotkeys::X11Hotkeys(XConnection& x, XInput& input, X11Desktop& desktop) : x_(x), input_(input) {
  raw_ = desktop.listenRaw([this](const xcb_generic_event_t& event) { handle(event); });
}

X11Hotkeys::~X11Hotkeys() {
  *alive_ = false;
  raw_.cancel();
}

bool X11Hotkeys::grab(xcb_keycode_t keycode, std::uint16_t modifiers) { return grab({{keycode, modifiers}})[0]; }

std::vector<bool> X11Hotkeys::grab(const std::vector<std::pair<xcb_keycode_t, std::uint16_t>>& keys) {
  // Every grab goes out before the first answer is awaited: the server's answers to all of them then come
  // in one wait, where a key at a time cost a slow connection one wait per key.
  std::vector<std::array<xcb_void_cookie_t, kLocks.size()>> cookies(keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k) {
    for (std::size_t i = 0; i < kLocks.size(); ++i) {
      cookies[k][i] = xcb_grab_key_checked(x_.raw(), 1, x_.root(), keys[k].second | kLocks[i], keys[k].first,
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
  }
  std::vector<bool> held(keys.size(), true);
  bool released = false;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    std::vector<std::uint16_t> taken;
    for (std::size_t i = 0; i < kLocks.size(); ++i) {
      if (xcb_generic_error_t* error = xcb_request_check(x_.raw(), cookies[k][i])) {
        held[k] = false;
        std::free(error);
      } else {
        taken.push_back(kLocks[i]);
      }
    }
    if (held[k]) continue;
    for (std::uint16_t locks : taken) xcb_ungrab_key(x_.raw(), keys[k].first, x_.root(), keys[k].second | locks);
    released = true;
  }
  if (released) x_.flush();
  return held;
}

void X11Hotkeys::ungrab(xcb_keycode_t keycode, std::uint16_t modifiers) {
  for (std::uint16_t locks : kLocks) xcb_ungrab_key(x_.raw(), keycode, x_.root(), modifiers | locks);
  x_.flush();
}

bool X11Hotkeys::registerHotkey(std::uint32_t id, std::uint16_t keyCode, std::uint32_t modifiers) {
  const auto cap = keyForMacCode(keyCode);
  if (!cap || (modifiers & ~HotkeyModifier::all)) return false;
  Grab g;
  g.keysym = cap->keysym;
  g.evdev = cap->evdev;
  g.modifiers = xModifiers(modifiers);
  g.keycode = input_.keycodeFor(g.keysym, g.evdev);
  for (const auto& [other, held] : grabs_) {
    // The server would let us grab it twice; ungrabbing one id would then silence the other.
    if (other != id && held.live && held.keycode == g.keycode && held.modifiers == g.modifiers) return false;
  }
  if (!grab(g.keycode, g.modifiers)) return false;
  g.live = true;
  grabs_[id] = g;
  return true;
}

void X11Hotkeys::unregisterHotkey(std::uint32_t id) {
  const auto it = grabs_.find(id);
  if (it == grabs_.end()) return;
  if (it->second.live) ungrab(it->second.keycode, it->second.modifiers);
  grabs_.erase(it);
}

Subscription X11Hotkeys::listen(std::function<void(const HotkeyEvent&)> handler) {
  const std::uint64_t key = nextListener_++;
  listeners_[key] = std::move(handler);
  return Subscription([this, key, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock()) listeners_.erase(key);
  });
}

void X11Hotkeys::keymapChanged() {
  for (auto& [id, g] : grabs_) {
    if (g.live) ungrab(g.keycode, g.modifiers);
  }
  down_.clear();
  std::vector<std::pair<xcb_keycode_t, std::uint16_t>> keys;
  for (auto& [id, g] : grabs_) {
    g.keycode = input_.keycodeFor(g.keysym, g.evdev);
    keys.emplace_back(g.keycode, g.modifiers);
  }
  // A key lost at an earlier change is tried too: back on a free key code it works again.
  const std::vector<bool> held = grab(keys);
  std::vector<HotkeyEvent> changed;
  std::size_t k = 0;
  for (auto& [id, g] : grabs_) {
    const bool was = g.live;
    g.live = held[k++];
    if (was != g.live) changed.push_back(HotkeyEvent{g.live ? HotkeyEvent::Kind::regained : HotkeyEvent::Kind::lost, id});
  }
  // Told after the walk: a listener may register or drop keys.
  for (const HotkeyEvent& event : changed) tell(event);
}

void X11Hotkeys::handle(const xcb_generic_event_t& event) {
  const std::uint8_t type = eventType(event);
  if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return;
  const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
  if (key.event != x_.root()) return;
  if (type == XCB_KEY_RELEASE) {
    down_.erase(key.detail);
    lastReleased_ = key.detail;
    lastReleaseTime_ = key.time;
    return;
  }
  // Auto-repeat sends a release and a press at one server time. (XKB's detectable auto-repeat would
  // drop the releases, but an XKB client no longer hears the core MappingNotify the backend follows.)
  const bool repeat = !down_.insert(key.detail).second || (key.detail == lastReleased_ && key.time == lastReleaseTime_);
  if (repeat) {
    ++repeats_;
    return;
  }
  const std::uint16_t modifiers = key.state & kMatched;
  for (const auto& [id, g] : grabs_) {
    if (g.live && g.keycode == key.detail && g.modifiers == modifiers) {
      tell(HotkeyEvent{HotkeyEvent::Kind::pressed, id});
      return;
    }
  }
}

void X11Hotkeys::tell(const HotkeyEvent& event) {
  auto listeners = listeners_;
  for (auto& [key, listener] : listeners) listener(event);
}

}  // namespace mosaro::platform::x11
