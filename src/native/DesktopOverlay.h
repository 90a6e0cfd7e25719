#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/Json.h"
#include "model/Bounds.h"

namespace mosaro {

// One application of a stack handle: how many of its windows the zone holds and whether it is in front.
struct OverlayApp {
  std::string bundle;
  std::int64_t count = 0;
  bool front = false;
};

// One handle drawn on the desktop over a seam ("divider"), a junction ("knob") or a zone holding
// several windows ("stack"). Sent in groups; grips and stack picks name it by `id`.
struct DesktopOverlay {
  std::string id;
  std::string kind;
  Bounds frame;
  std::optional<std::string> axis;  // "x" or "y"; none for knobs
  std::vector<OverlayApp> apps;
  std::vector<std::int64_t> windows;
  std::vector<std::pair<std::int64_t, std::string>> windowApps;  // window number to bundle, in order
  bool inside = false;  // a stack whose bar is drawn inside the zone

  // `id`, `kind`, `frame` and `windows` always; `axis`, `apps`, `windowApps` (member names are the
  // window numbers in decimal) and `inside` (true) only when they say something.
  json::Json toJson() const;
};

}  // namespace mosaro
