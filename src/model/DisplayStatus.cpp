#include "model/DisplayStatus.h"

#include <nlohmann/json.hpp>

#include "json/Reader.h"
#include "model/Decoding.h"

namespace mosaro {
DisplayStatus DisplayStatus::fromJson(const json::Reader& object) {
  object.requireObject();
  DisplayStatus status;
  for (const json::Reader& item : object.array("anchors")) status.anchors.push_back(decoding::asText(item));
  status.available = object.boolean("available");
  status.builtinDisabled = object.boolean("builtinDisabled");
  status.builtinOnline = object.boolean("builtinOnline", true);
  status.externalOnline = object.boolean("externalOnline");
  status.error = decoding::optionalText(object, "error");
  return status;
}

json::Json DisplayStatus::toJson() const {
  json::Json out = json::Json::object();
  out["available"] = available;
  out["builtinDisabled"] = builtinDisabled;
  out["builtinOnline"] = builtinOnline;
  out["externalOnline"] = externalOnline;
  out["error"] = error ? json::Json(*error) : json::Json(nullptr);
  return out;
}

}  // namespace mosaro
