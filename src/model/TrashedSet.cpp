/*
 * Stores a deleted preset with its deletion time and reads the pair back, leaving the preset
 * itself to Layout.
 */
#include "model/TrashedSet.h"

#include <nlohmann/json.hpp>

#include "json/Reader.h"
#include "model/Decoding.h"

namespace mosaro {

json::Json TrashedSet::toJson() const {
  json::Json object = json::Json::object();
  object["set"] = set.toJson();
  object["at"] = json::formatLocalDateTime(at);
  return object;
}

TrashedSet TrashedSet::fromJson(const json::Reader& object, json::Timestamp now) {
  object.requireObject();
  const json::Reader preset = decoding::required(object, "set");
  preset.requireObject();
  std::optional<json::Timestamp> at;
  const json::Reader time = object.member("at");
  // Only a string is parsed; another kind of value, or text that does not parse, leaves `at` empty
  // and `now` steps in.
  if (time.value().is_string()) at = json::parseLocalDateTime(time.asString());
  return TrashedSet{Layout::fromJson(preset), at.value_or(now)};
}

}  // namespace mosaro
