/*
 * Keeps which id holds which key combination, and turns presses and other programs' claims into
 * events for the listeners. A claim in taken_ blocks new registrations at once, but ids that
 * already hold the combination notice it only when keyboardChanged() compares taken_ with lost_.
 * Events are posted to the loop, and listeners_ is read when the posted task runs, so a listener
 * added in between hears them too.
 */
#include "platform/sim/SimHotkeys.h"

#include <vector>

#include "platform/x11/KeyTable.h"

namespace mosaro::platform::sim {

SimHotkeys::~SimHotkeys() { *alive_ = false; }

bool SimHotkeys::registerHotkey(std::uint32_t id, std::uint16_t keyCode, std::uint32_t modifiers) {
  const Combination combination{keyCode, modifiers};
  if (!x11::keyForMacCode(keyCode) || (modifiers & ~HotkeyModifier::all) || taken_.contains(combination)) return false;
  // An id may register its own combination again; only another id holding it is a conflict.
  for (const auto& [other, held] : keys_) {
    if (other != id && held == combination) return false;
  }
  keys_[id] = combination;
  // The check above found the combination free, so an id marked lost starts afresh.
  lost_.erase(id);
  return true;
}

void SimHotkeys::unregisterHotkey(std::uint32_t id) {
  keys_.erase(id);
  lost_.erase(id);
}

Subscription SimHotkeys::listen(std::function<void(const HotkeyEvent&)> handler) {
  const std::uint64_t key = nextListener_++;
  listeners_[key] = std::move(handler);
  return Subscription([this, key, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock()) listeners_.erase(key);
  });
}

void SimHotkeys::takeByOtherProgram(std::uint16_t keyCode, std::uint32_t modifiers) { taken_.insert({keyCode, modifiers}); }

void SimHotkeys::freeByOtherProgram(std::uint16_t keyCode, std::uint32_t modifiers) { taken_.erase({keyCode, modifiers}); }

void SimHotkeys::keyboardChanged() {
  std::vector<HotkeyEvent> changed;
  for (const auto& [id, held] : keys_) {
    const bool was = !lost_.contains(id);
    const bool live = !taken_.contains(held);
    // Only a change is told: calling this twice in a row posts nothing the second time.
    if (was == live) continue;
    if (live) {
      lost_.erase(id);
    } else {
      lost_.insert(id);
    }
    changed.push_back(HotkeyEvent{live ? HotkeyEvent::Kind::regained : HotkeyEvent::Kind::lost, id});
  }
  for (const HotkeyEvent& event : changed) {
    loop_.post([this, event, alive = std::weak_ptr<bool>(alive_)] {
      if (!alive.lock()) return;
      // Handlers may subscribe or unsubscribe while they run, which would upset a loop over
      // listeners_ itself.
      auto listeners = listeners_;
      for (auto& [key, listener] : listeners) listener(event);
    });
  }
}

void SimHotkeys::press(std::uint16_t keyCode, std::uint32_t modifiers) {
  const Combination combination{keyCode, modifiers};
  if (!down_.insert(combination).second) return;  // held: the key repeats
  for (const auto& [id, held] : keys_) {
    if (held != combination || lost_.contains(id)) continue;
    loop_.post([this, id = id, alive = std::weak_ptr<bool>(alive_)] {
      if (!alive.lock()) return;
      auto listeners = listeners_;
      for (auto& [key, listener] : listeners) listener(HotkeyEvent{HotkeyEvent::Kind::pressed, id});
    });
  }
}

void SimHotkeys::release(std::uint16_t keyCode, std::uint32_t modifiers) { down_.erase({keyCode, modifiers}); }

}  // namespace mosaro::platform::sim
