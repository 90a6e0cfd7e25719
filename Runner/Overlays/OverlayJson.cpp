#include "Overlays/OverlayJson.h"

#include <nlohmann/json.hpp>

#include "Engine/CInterfaceSupport.h"

namespace mosaro::host::overlayjson {

std::optional<platform::Rect> rect(const JsonValue& value) {
  if (!value.is_object()) return std::nullopt;
  for (const auto& [key, member] : value.items())
    if (!member.is_number()) return std::nullopt;
  const auto number = [&](const char* key) { return value.contains(key) ? value[key].get<double>() : 0.0; };
  return platform::Rect::make(number("x"), number("y"), number("w"), number("h"));
}

std::vector<platform::Rect> highlightList(const char* json) {
  const JsonValue list = cinterface::readJsonArray(json);
  std::vector<platform::Rect> out;
  for (const auto& element : list) {
    const auto r = rect(element);
    if (!r) return {};
    out.push_back(*r);
  }
  return out;
}

}  // namespace mosaro::host::overlayjson
