/*
 * Converts a desktop report to and from JSON under the same five member names, so what toJson()
 * writes can be read back by fromJson().
 */
#include "model/DesktopInfo.h"

#include <nlohmann/json.hpp>

#include "json/Reader.h"
#include "model/Decoding.h"

namespace mosaro {

DesktopInfo DesktopInfo::fromJson(const json::Reader& object) {
  object.requireObject();
  DesktopInfo desktop;
  // A desktop without a key fails here, before the optional members are read; an empty key is
  // accepted.
  desktop.key = decoding::requiredText(object, "key");
  desktop.display = decoding::text(object, "display");
  desktop.index = object.integer<std::int64_t>("index");
  desktop.fullscreen = object.boolean("fullscreen");
  desktop.current = object.boolean("current");
  return desktop;
}

json::Json DesktopInfo::toJson() const {
  json::Json out = json::Json::object();
  out["key"] = key;
  out["display"] = display;
  out["index"] = index;
  out["fullscreen"] = fullscreen;
  out["current"] = current;
  return out;
}

}  // namespace mosaro
