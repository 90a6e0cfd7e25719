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
  return asText(required(object, key));
}

std::string text(const json::Reader& object, std::string_view key, std::string fallback) {
  return object.has(key) ? asText(object.member(key)) : fallback;
}

std::optional<std::string> optionalText(const json::Reader& object, std::string_view key) {
  if (!object.has(key)) return std::nullopt;
  return asText(object.member(key));
}

std::string asText(const json::Reader& value) { return repaired(value.asString()); }

std::string repaired(std::string raw) {
  if (mosaro::text::isValidUtf8(raw)) return raw;
  return mosaro::text::repairUtf8(raw);
}

}  // namespace mosaro::decoding
