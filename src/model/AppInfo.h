#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "json/Json.h"

namespace mosaro {

namespace json {
class Reader;
}

// One running or installed application.
struct AppInfo {
  std::string bundle;
  std::string name;
  std::optional<std::int64_t> pid;  // absent for an installed application that is not running

  // Every member is optional; a `path` member is dropped but must still be text when present.
  static AppInfo fromJson(const json::Reader& object);
};

}  // namespace mosaro
