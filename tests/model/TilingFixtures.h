#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "json/Json.h"
#include "json/Reader.h"
#include "model/Bounds.h"
#include "model/Layout.h"
#include "model/SizeLimits.h"
#include "model/TilingCallbacks.h"
#include "model/WindowInfo.h"

// Small worlds for the tiling tests: presets written as their stored JSON, windows with only the facts
// the tiling model reads.
namespace mosaro {

inline void PrintTo(const Bounds& bounds, std::ostream* out) { *out << bounds.toString(); }

}  // namespace mosaro

namespace mosaro::tiling_testing {

inline Layout layoutFrom(const std::string& text) {
  const json::Json value = json::parse(text);
  return Layout::fromJson(json::Reader(value));
}

struct WindowFlags {
  bool minimized = false;
  bool fullscreen = false;
};

inline WindowInfo window(std::int64_t wid, const std::string& bundle, const std::string& title = {},
                         WindowFlags flags = {}) {
  WindowInfo w;
  w.pid = 100;
  w.wid = wid;
  w.bundle = bundle;
  w.app = bundle;
  w.title = title;
  w.frame = Bounds(0, 0, 400, 300);
  w.minimized = flags.minimized;
  w.fullscreen = flags.fullscreen;
  return w;
}

// An application-minimum callback answering from a table; applications not listed are unknown.
inline AppMinimumFn minimumsFrom(std::map<std::string, MinSize> table) {
  return [table = std::move(table)](const std::string& bundle) -> std::optional<MinSize> {
    const auto found = table.find(bundle);
    if (found == table.end()) return std::nullopt;
    return found->second;
  };
}

// A 2x2 grid: top-left a, top-right b, bottom-left c, bottom-right d.
inline constexpr const char* kGrid = R"({"id": "grid", "name": "Grid", "root": {"type": "split", "id": "g",
    "axis": "column", "children": [
      {"type": "split", "id": "top", "axis": "row", "children": [{"id": "tl", "apps": ["a"]}, {"id": "tr", "apps": ["b"]}]},
      {"type": "split", "id": "bottom", "axis": "row", "children": [{"id": "bl", "apps": ["c"]}, {"id": "br", "apps": ["d"]}]}]}})";

// Two columns: editor a on the left, b and c stacking on the right.
inline constexpr const char* kColumnsWithStack = R"({"id": "cols", "name": "Columns", "root": {"type": "split",
    "id": "r", "axis": "row", "children": [{"id": "left", "apps": ["a"]}, {"id": "right", "apps": ["b", "c"]}]}})";

// One application in three zones that stay when empty: a zone for its reports (by title), a plain zone
// with a stored place for it, which b shares, and a second plain zone.
inline constexpr const char* kPlacesAndTitles = R"({"id": "pt", "name": "Places", "collapseEmpty": false,
    "root": {"type": "split",
    "id": "r", "axis": "row", "children": [
      {"id": "reports", "apps": ["a"], "titles": {"a": "Report"}},
      {"id": "main", "apps": ["a", "b"], "stack": false, "places": {"a": [0.25, 0, 0.75, 0.5]}},
      {"id": "spare", "apps": ["a"]}]}})";

}  // namespace mosaro::tiling_testing
