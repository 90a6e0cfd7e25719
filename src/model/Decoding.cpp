/*
 * Small readers that layer two rules over the JSON reader: required() turns away null, and
 * repaired() fixes text. The typed functions combine them, leaving the check of the member's type
 * to the reader.
 */
#include "model/Decoding.h"

#include "common/Utf8.h"

namespace mosaro::decoding {

json::Reader required(const json::Reader& object, std::string_view key) {
  json::Reader member = object.member(key);
  if (member.isNull()) member.fail("missing");
  return member;
}

double requiredNumber(const json::Reader& object, std::string_view key) {
  return required(object, key).asNumber();
}

std::int64_t requiredInteger(const json::Reader& object, std::string_view key) {
  return required(object, key).asInteger<std::int64_t>();
}

std::string requiredText(const json::Reader& object, std::string_view key) {
  // Only null counts as missing, so an empty string passes.
  return asText(required(object, key));
}

std::string text(const json::Reader& object, std::string_view key, std::string fallback) {
  std::optional<std::string> raw = object.optionalString(key);
  // The fallback is returned as given; only text that was read goes through the repair.
  return raw ? repaired(std::move(*raw)) : fallback;
}

std::optional<std::string> optionalText(const json::Reader& object, std::string_view key) {
  std::optional<std::string> raw = object.optionalString(key);
  if (!raw) return std::nullopt;
  return repaired(std::move(*raw));
}

std::string asText(const json::Reader& value) { return repaired(value.asString()); }

std::string repaired(std::string raw) {
  // Text that is already valid skips the repair and is moved out.
  if (mosaro::text::isValidUtf8(raw)) return raw;
  return mosaro::text::repairUtf8(raw);
}

}  // namespace mosaro::decoding
