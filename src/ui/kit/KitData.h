#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/ScreenInfo.h"

namespace mosaro {
class Layout;
}

namespace mosaro::kit {

// What the kit's miniatures and icons read of the application's state. The panel fits it to the
// controller; tests give small fakes. Every call comes from the interface thread, from setters of kit
// widgets, never from painting.
class KitData {
 public:
  virtual ~KitData() = default;

  // The screen the preset is meant for; none without screens.
  virtual std::optional<ScreenInfo> screenForLayout(const Layout& layout) = 0;
  // The application's icon as image bytes (PNG), or none when none is known.
  virtual std::optional<std::vector<std::uint8_t>> icon(const std::string& bundle) = 0;
  // The application's display name; may be empty.
  virtual std::string appName(const std::string& bundle) = 0;
};

}  // namespace mosaro::kit
