/*
 * Prepares text, rectangles and JSON values for handing on as UTF-8. jsonString runs jsonText,
 * which can throw, and copyText, which returns null, so its caller sees null for either failure.
 */
#include "Engine/HostJson.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "common/Utf8.h"

namespace mosaro::host {

std::string platformText(std::string_view raw, std::size_t maxBytes) {
  if (text::isValidUtf8(raw)) return std::string(text::cutUtf8(raw, maxBytes));
  // Repair comes before the cut because U+FFFD takes three bytes and may replace a single bad one,
  // so the repaired text can be longer than the raw text.
  const std::string repaired = text::repairUtf8(raw);
  return std::string(text::cutUtf8(repaired, maxBytes));
}

JsonValue rectJSON(const platform::Rect& rect) {
  const platform::Rect r = rect.standardized();
  // JSON has no NaN or infinity; the library would write null where a reader expects a number.
  const auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
  JsonValue object = JsonValue::object();
  object["x"] = finite(r.minX());
  object["y"] = finite(r.minY());
  object["w"] = finite(r.width());
  object["h"] = finite(r.height());
  return object;
}

std::string jsonText(const JsonValue& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

char* copyText(std::string_view text) noexcept {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

char* jsonString(const JsonValue& value) noexcept {
  try {
    return copyText(jsonText(value));
  } catch (...) {
    return nullptr;
  }
}

}  // namespace mosaro::host
