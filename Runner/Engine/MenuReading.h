#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Engine/HostJson.h"
#include "platform/Platform.h"

namespace mosaro::host {

// Reads another application's accessibility tree: a description of its focused window and its Window
// menu for diagnostics, and menu items found by their identifier. Keeps no state; any thread. Every
// read goes to an application element with the 0.3 s messaging time-out.
class Inspector {
 public:
  // {"error": "no app"} for a pid below 1; otherwise "pid", "app" (its name, "" when unknown), "window"
  // (the focused window's attributes as texts) and "windowMenu" (the menu bar's second-to-last item,
  // taken as the Window menu, with items three levels deep) when they can be read.
  static JsonValue inspect(platform::Platform& platform, std::int32_t pid);

  // The first menu element whose "AXIdentifier" is `identifier`: the Window menu is searched first, then
  // the whole menu bar, depth first; elements more than five levels below the menu bar are never looked at.
  static std::optional<platform::AXElement> menuItem(platform::Accessibility& ax, std::int32_t pid,
                                                     std::string_view identifier);

  // Every attribute of the element but its children, as a text cut to 160 characters.
  static JsonValue attributes(platform::Accessibility& ax, const platform::AXElement& element);

  // A value as the inspection shows it.
  static std::string describe(const platform::AXValue& value);

 private:
  static JsonValue menu(platform::Accessibility& ax, const platform::AXElement& element, int depth);
  static std::optional<platform::AXElement> find(platform::Accessibility& ax, std::string_view identifier,
                                                 const platform::AXElement& element, int depth);
};

}  // namespace mosaro::host
