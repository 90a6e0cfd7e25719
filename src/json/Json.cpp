#include "json/Json.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "common/OrderedJson.h"
#include "common/Utf8.h"

namespace mosaro::json {
namespace {

void findNonFinite(const Json& value, const std::string& path) {
  if (value.is_number_float()) {
    if (!std::isfinite(value.get<double>())) {
      throw EncodeError((path.empty() ? std::string("value") : path) + ": not a finite number");
    }
  } else if (value.is_object()) {
    for (const auto& [key, member] : value.items()) findNonFinite(member, path.empty() ? key : path + "." + key);
  } else if (value.is_array()) {
    std::size_t index = 0;
    for (const auto& item : value) findNonFinite(item, path + "[" + std::to_string(index++) + "]");
  }
}

std::string_view withoutBom(std::string_view text) {
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

}  // namespace

DecodeError::DecodeError(std::string path, std::string message)
    : std::runtime_error(path.empty() ? message : path + ": " + message),
      path_(std::move(path)),
      message_(std::move(message)) {}

Json parse(std::string_view text, int maxDepth) {
  text = withoutBom(text);
  // Ill-formed bytes can only stand inside strings in otherwise valid JSON; repair them up front.
  std::string repaired;
  if (!text::isValidUtf8(text)) {
    repaired = text::repairUtf8(text);
    text = repaired;
  }
  try {
    return text::parseOrderedJson(text, maxDepth);
  } catch (const text::JsonSyntaxError& error) {
    throw DecodeError("", error.tooDeep() ? std::string(error.what()) : std::string("not valid JSON: ") + error.what());
  }
}

std::optional<Json> tryParse(std::string_view text, int maxDepth) {
  try {
    return parse(text, maxDepth);
  } catch (const DecodeError&) {
    return std::nullopt;
  }
}

std::string dumpIndented(const Json& value) {
  checkFinite(value);
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::string dumpCompact(const Json& value) {
  checkFinite(value);
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json jd(double value) {
  if (!std::isfinite(value)) throw EncodeError("not a finite number");
  return Json(value);
}

void checkFinite(const Json& value) { findNonFinite(value, ""); }

void addNewMember(Json& object, std::string key, Json value) {
  if (object.is_null()) object = Json::object();
  Json::object_t::Container& members = object.get_ref<Json::object_t&>();
  members.emplace_back(std::move(key), std::move(value));
}

}  // namespace mosaro::json
