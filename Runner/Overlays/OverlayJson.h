#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Engine/HostJson.h"
#include "Overlays/Toasts/ToastCard.h"
#include "platform/Geometry.h"

// Readers of the JSON the library sends to the panels.
namespace mosaro::host::overlayjson {

// An object {"x", "y", "w", "h"} whose members are all numbers, a missing one counting as 0; none for
// anything else.
std::optional<platform::Rect> rect(const JsonValue& value);

// The windows to ring: an array of such objects. NULL, text that is not JSON and anything else give the
// empty list, as does a single element of another kind.
std::vector<platform::Rect> highlightList(const char* json);

// A toast to show. A member that is missing or of another kind takes its default.
struct ToastRequest {
  std::string id;
  ToastCard card;
  std::optional<platform::Rect> anchor;
  double timeout = 6;  // seconds; 0 or less: no count-down
};
// NULL, text that is not JSON and JSON that is not an object read as the empty object.
ToastRequest toast(const char* json);

// A hint to show; none for NULL, text that is not JSON and JSON that is not an object.
struct HintRequest {
  std::string id;
  std::string text;
  std::optional<std::string> key;
  std::string counter;
  std::string button;
  double x = 0, y = 0;  // global top-left points
};
std::optional<HintRequest> hint(const char* json);

// A drop-preview picture: zones, a hot zone and a label over an area (global top-left points). A bare
// array is the zones alone; NULL and text that is not JSON give the empty picture.
struct PreviewRequest {
  std::vector<platform::Rect> zones;
  std::optional<platform::Rect> hot;
  std::optional<std::pair<std::string, platform::Rect>> label;
  bool operator==(const PreviewRequest&) const = default;
};
PreviewRequest preview(const char* json);

}  // namespace mosaro::host::overlayjson
