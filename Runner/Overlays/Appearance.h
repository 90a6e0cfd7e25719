#pragma once

#include <functional>

#include "platform/Subscription.h"

namespace mosaro::host {

// The look panels take their colours in. `unknown` (an appearance that is neither) resolves as light.
enum class Appearance { light, dark, unknown };

// The one effective appearance of the host's panels: the application's choice sets it, panels resolve
// their colours with it and resolve layer colours again when it changes. Light at start. Main thread.
class HostAppearance {
 public:
  static Appearance current();
  // Tells the listeners when the value changes.
  static void set(Appearance appearance);
  static platform::Subscription onChange(std::function<void()> handler);
};

}  // namespace mosaro::host
