#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "json/Json.h"
#include "model/Bounds.h"

namespace mosaro {

namespace json {
class Reader;
}

// One window of a regular application as the host reports it.
struct WindowInfo {
  std::int64_t pid = 0;
  std::int64_t wid = 0;
  std::string bundle;
  std::string app;
  std::string title;
  Bounds frame;
  bool minimized = false;
  bool fullscreen = false;
  bool focused = false;

  // "pid:wid", the one text that names this window.
  std::string key() const;

  // `pid`, `wid` and `frame` are required; texts and flags default to empty and false. Texts are
  // repaired to valid UTF-8.
  static WindowInfo fromJson(const json::Reader& object);
  // A window of a desktop not shown: its object carries the `desktop` key as well (empty when absent).
  static std::pair<std::string, WindowInfo> fromJsonWithDesktop(const json::Reader& object);
  // Every field, in field order.
  json::Json toJson() const;
};

// The window key of a process id and a window number: "pid:wid".
std::string windowKey(std::int64_t pid, std::int64_t wid);

}  // namespace mosaro
