#pragma once

#include <cstdint>
#include <string>

#include "json/Json.h"
#include "model/Bounds.h"

namespace mosaro {

namespace json {
class Reader;
}

// One screen (display) as the host reports it.
struct ScreenInfo {
  std::int64_t id = 0;
  std::string uuid;
  std::string name;
  bool builtin = false;
  bool main = false;
  Bounds frame;    // the whole screen
  Bounds visible;  // the area left for windows

  // `id`, `uuid`, `frame` and `visible` are required; the rest default to empty and false.
  static ScreenInfo fromJson(const json::Reader& object);
  json::Json toJson() const;
};

}  // namespace mosaro
