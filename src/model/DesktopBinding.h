#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/Json.h"

namespace mosaro {

namespace json {
class Reader;
}

// Which preset a desktop of a display shows. Stored under its binding key: the desktop key, "@" and the
// display's identifier.
struct DesktopBinding {
  std::optional<std::string> set;  // preset id; nothing: the desktop was given no preset on purpose
  std::string display;             // identifier of the display the desktop belongs to
  std::int64_t index = 0;          // the desktop's position on that display

  static std::string keyOf(std::string_view desktop, std::string_view display);
  // The desktop key of a binding key: the text before the first "@", or the whole key without one.
  static std::string desktopOf(std::string_view bindingKey);

  // {"set", "display", "index"} in this order; "set" is null when there is none.
  json::Json toJson() const;
  // "set" is a string or null, "display" defaults to empty, "index" to 0.
  static DesktopBinding fromJson(const json::Reader& object);

  bool operator==(const DesktopBinding&) const = default;
};

}  // namespace mosaro
