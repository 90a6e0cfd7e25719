#pragma once

#include <optional>
#include <vector>

#include "Engine/HostJson.h"
#include "platform/Geometry.h"

// Readers of the JSON the library sends to the panels.
namespace mosaro::host::overlayjson {

// An object {"x", "y", "w", "h"} whose members are all numbers, a missing one counting as 0; none for
// anything else.
std::optional<platform::Rect> rect(const JsonValue& value);

// The windows to ring: an array of such objects. NULL, text that is not JSON and anything else give the
// empty list, as does a single element of another kind.
std::vector<platform::Rect> highlightList(const char* json);

}  // namespace mosaro::host::overlayjson
