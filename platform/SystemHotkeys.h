#pragma once

#include <cstdint>
#include <functional>

#include "platform/Subscription.h"

namespace mosaro::platform {

// The modifier mask of a system hot key, as macOS writes it.
namespace HotkeyModifier {
inline constexpr std::uint32_t command = 0x100;
inline constexpr std::uint32_t shift = 0x200;
inline constexpr std::uint32_t option = 0x800;
inline constexpr std::uint32_t control = 0x1000;
inline constexpr std::uint32_t all = command | shift | option | control;
}  // namespace HotkeyModifier

// What happened to a registered hot key.
struct HotkeyEvent {
  enum class Kind {
    pressed,  // one press; holding the key down gives no more
    lost,     // the key could not follow a new keyboard map and is dead until registered again
    regained, // a key lost earlier works again after a later keyboard map
  } kind = Kind::pressed;
  std::uint32_t id = 0;
};

// Keys that reach this program whichever program is in front. Main thread.
class SystemHotkeys {
 public:
  virtual ~SystemHotkeys() = default;
  // Registers the key of a macOS key code with the modifiers of `modifiers` (HotkeyModifier bits only)
  // under `id`. False, with nothing registered, when the system refuses the combination (another
  // program, or another id of ours, holds it) or has no such key. The id must not be registered.
  virtual bool registerHotkey(std::uint32_t id, std::uint16_t keyCode, std::uint32_t modifiers) = 0;
  virtual void unregisterHotkey(std::uint32_t id) = 0;
  // Hears presses, losses and keys regained, on the main thread.
  virtual Subscription listen(std::function<void(const HotkeyEvent&)> handler) = 0;
};

}  // namespace mosaro::platform
