#pragma once

#include <cstdint>
#include <functional>
#include <set>

#include "Engine/ShellComponents.h"
#include "platform/Platform.h"

namespace mosaro::shell {

// The program's system-wide hot keys over the platform's hot key service: the library registers keys by
// id, a macOS key code and a modifier mask, and each press reaches onPress with its id. Main thread.
class Hotkeys final : public host::Hotkeys {
 public:
  explicit Hotkeys(platform::Platform& platform) : system_(platform.hotkeys()) {}

  // Stores `onPress` (replacing an earlier one) and starts hearing presses, once.
  void install(std::function<void(int id)> onPress) override;
  void watchHeld(std::function<void(int id, bool held)> onHeld) override { onHeld_ = std::move(onHeld); }
  // Whatever the id held before is gone first. False for a negative value, a mask with bits beside the
  // four modifiers, a key code without a key, or a combination the system refuses.
  bool registerHotkey(int id, int keyCode, int modifiers) override;
  void unregisterAll() override;

  const std::set<std::uint32_t>& refs() const { return refs_; }

 private:
  platform::SystemHotkeys* system_;
  std::set<std::uint32_t> refs_;
  std::function<void(int)> onPress_;
  std::function<void(int, bool)> onHeld_;
  platform::Subscription listening_;
};

}  // namespace mosaro::shell
