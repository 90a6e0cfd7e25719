#pragma once

#include <cstdint>
#include <string>

#include "json/Json.h"

namespace mosaro {

namespace json {
class Reader;
}

// One desktop (workspace) as the host reports it.
struct DesktopInfo {
  std::string key;      // stable while the desktop exists
  std::string display;  // uuid of its screen; empty when the host cannot tell
  std::int64_t index = 0;
  bool fullscreen = false;
  bool current = false;

  // `key` is required; the rest default to empty, 0 and false.
  static DesktopInfo fromJson(const json::Reader& object);
  json::Json toJson() const;
};

}  // namespace mosaro
