#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Geometry.h"

namespace mosaro::host {

// Every JSON value of the host: objects keep the order in which members were added.
using JsonValue = nlohmann::ordered_json;

// Longest text the host takes from another program (a window title, an application name).
inline constexpr std::size_t kMaxPlatformText = 4096;

// Text from the platform made safe to pass on: ill-formed UTF-8 replaced by U+FFFD, then cut to at most
// `maxBytes` bytes at a code point boundary.
std::string platformText(std::string_view raw, std::size_t maxBytes = kMaxPlatformText);

// A rectangle as the object {"x", "y", "w", "h"} of its standardized form (positive width and height),
// in the rectangle's own coordinates. A coordinate that is not finite is written as 0.
JsonValue rectJSON(const platform::Rect& rect);

// `value` as newly allocated (malloc) NUL-terminated UTF-8 JSON, top-level fragments allowed; the
// receiver frees it with mosaro_free. NULL when it cannot be written. Ill-formed UTF-8 in a text is
// written as U+FFFD rather than failing the whole value.
char* jsonString(const JsonValue& value) noexcept;

// The compact UTF-8 text of `value`, with the same repair; throws when it cannot be written.
std::string jsonText(const JsonValue& value);

// A newly allocated (malloc) copy of `text`; NULL when memory cannot be had.
char* copyText(std::string_view text) noexcept;

}  // namespace mosaro::host
