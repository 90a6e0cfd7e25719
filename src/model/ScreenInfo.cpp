/*
 * Reads a screen description from JSON and writes it back under the same keys, leaving both
 * rectangles to Bounds.
 */
#include "model/ScreenInfo.h"

#include <nlohmann/json.hpp>

#include "json/Reader.h"
#include "model/Decoding.h"

namespace mosaro {

ScreenInfo ScreenInfo::fromJson(const json::Reader& object) {
  // Comes before the member reads, which make sense on an object alone.
  object.requireObject();
  ScreenInfo screen;
  screen.id = decoding::requiredInteger(object, "id");
  screen.uuid = decoding::requiredText(object, "uuid");
  screen.name = decoding::text(object, "name");
  screen.builtin = object.boolean("builtin");
  screen.main = object.boolean("main");
  screen.frame = Bounds::fromJson(decoding::required(object, "frame"));
  screen.visible = Bounds::fromJson(decoding::required(object, "visible"));
  return screen;
}

// Writes the optional members too, even when they hold their defaults, so the output has every key
// fromJson() looks for.
json::Json ScreenInfo::toJson() const {
  json::Json out = json::Json::object();
  out["id"] = id;
  out["uuid"] = uuid;
  out["name"] = name;
  out["builtin"] = builtin;
  out["main"] = main;
  out["frame"] = frame.toJson();
  out["visible"] = visible.toJson();
  return out;
}

}  // namespace mosaro
