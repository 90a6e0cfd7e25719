#pragma once

#include <string>

#include "json/Json.h"

namespace mosaro {

namespace json {
class Reader;
}

// The program's version and whether it offers update checks.
struct BuildInfo {
  std::string version;
  std::string build;
  bool updates = false;

  // Every member is optional; null reads as the defaults.
  static BuildInfo fromJson(const json::Reader& object);
};

}  // namespace mosaro
