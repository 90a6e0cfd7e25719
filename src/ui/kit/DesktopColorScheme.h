#pragma once

#include <functional>
#include <optional>

class QVariant;

namespace mosaro::kit {

// The desktop's preferred colour scheme from the settings portal (org.freedesktop.appearance
// color-scheme) over the session bus. Asked without blocking; nothing is asked without a session bus.
class DesktopColorScheme {
 public:
  // Starts reading and following the scheme (once); `onChange` runs on the interface thread whenever the
  // known scheme changes. Later calls only replace the callback.
  static void watch(std::function<void()> onChange);
  // True for dark, false for light, none while unknown or when the desktop states no preference.
  static std::optional<bool> dark();
};

// The portal's value, possibly wrapped in variants: 1 dark, 2 light, anything else none.
std::optional<bool> colorSchemeDark(const QVariant& value);

}  // namespace mosaro::kit
