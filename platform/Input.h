#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Geometry.h"
#include "platform/Subscription.h"

namespace mosaro::platform {

// Modifier bits of the event flags word.
namespace ModifierFlag {
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
}  // namespace ModifierFlag

// Kinds of input event; a monitor's mask has the bit (1 << kind) set for each kind it wants.
enum class InputEventType : int {
  leftMouseDown = 1,
  leftMouseUp = 2,
  rightMouseDown = 3,
  rightMouseUp = 4,
  mouseMoved = 5,
  leftMouseDragged = 6,
  keyDown = 10,
  keyUp = 11,
  flagsChanged = 12,
  otherMouseDown = 25,
  otherMouseUp = 26,
};

constexpr std::uint64_t eventMask(InputEventType type) { return std::uint64_t{1} << static_cast<int>(type); }

// The virtual key code of Esc, as key events carry it.
inline constexpr std::uint16_t kEscapeKeyCode = 53;

struct InputEvent {
  InputEventType type = InputEventType::mouseMoved;
  std::uint64_t modifierFlags = 0;
  Point location;  // bottom-left screen coordinates
  int clickCount = 0;
  std::uint16_t keyCode = 0;
};

// A key press or release: a virtual key code and the flags word put on the event unchanged.
struct KeyEvent {
  std::uint16_t keyCode = 0;
  std::uint64_t flags = 0;
  bool down = true;
};

// How an event tap's handler is called: with an event, or to say that the system switched the tap off
// (it took too long, or the user's input did); the handler then usually switches it on again.
enum class TapCall { event, disabledByTimeout, disabledByUserInput };

// The handler of an event tap. It runs on the main thread before the system handles the event, and may
// change the event (its modifier flags) that the system then goes on with.
using EventTapHandler = std::function<void(TapCall call, InputEvent& event)>;

// An installed event tap. Destroying it removes the tap.
class EventTap {
 public:
  virtual ~EventTap() = default;
  virtual void setEnabled(bool on) = 0;
  virtual bool isEnabled() const = 0;
};

// The pointer, the keyboard state, posted keys and global monitors of other programs' input.
class Input {
 public:
  virtual ~Input() = default;
  // Bottom-left screen coordinates. Any thread.
  virtual Point mouseLocation() = 0;
  // Bit 0 is the left button, bit 1 the right one. Any thread.
  virtual std::uint32_t pressedMouseButtons() = 0;
  virtual std::uint64_t modifierFlags() = 0;
  // Posts one key event to the system, or to one process; false when the event could not be made.
  virtual bool postKey(const KeyEvent& event, std::optional<std::int32_t> toPid) = 0;
  // Watches input meant for other programs; the handler runs on the main thread. Nothing when the system
  // refuses the monitor.
  virtual std::optional<Subscription> addGlobalMonitor(std::uint64_t mask,
                                                       std::function<void(const InputEvent&)> handler) = 0;
  // Seconds since the user's last input; 0 when unknown.
  virtual double idleSeconds() = 0;
  // Installs an active event tap for the kinds in `mask`, at the head of the user session's taps, allowed
  // to change the events; it starts disabled. Main thread. Null when the system refuses it (no
  // permission) or the backend cannot rewrite other programs' input (X11 cannot), so by default.
  virtual std::unique_ptr<EventTap> createEventTap(std::uint64_t mask, EventTapHandler handler) {
    (void)mask;
    (void)handler;
    return nullptr;
  }
};

}  // namespace mosaro::platform
