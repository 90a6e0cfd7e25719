/*
 * Reads window records from JSON objects, writes them back, and builds the text key under which
 * Engine files its measurements and last targets. A record without its process id, window number
 * or frame fails as a whole instead of giving a half-filled window.
 */
#include "model/WindowInfo.h"

#include <nlohmann/json.hpp>

#include "json/Reader.h"
#include "model/Decoding.h"

namespace mosaro {

// The colon keeps pid 1 with wid 23 ("1:23") apart from pid 12 with wid 3 ("12:3").
// Engine::forgetTargetsOf builds its prefix on this form, so the two must change together.
std::string windowKey(std::int64_t pid, std::int64_t wid) {
  return std::to_string(pid) + ":" + std::to_string(wid);
}

std::string WindowInfo::key() const { return windowKey(pid, wid); }

WindowInfo WindowInfo::fromJson(const json::Reader& object) {
  object.requireObject();
  WindowInfo window;
  window.pid = decoding::requiredInteger(object, "pid");
  window.wid = decoding::requiredInteger(object, "wid");
  window.bundle = decoding::text(object, "bundle");
  window.app = decoding::text(object, "app");
  window.title = decoding::text(object, "title");
  window.frame = Bounds::fromJson(decoding::required(object, "frame"));
  window.minimized = object.boolean("minimized");
  window.fullscreen = object.boolean("fullscreen");
  window.focused = object.boolean("focused");
  return window;
}

// The desktop is read from the same object in a second step, since WindowInfo has no field for it.
std::pair<std::string, WindowInfo> WindowInfo::fromJsonWithDesktop(const json::Reader& object) {
  WindowInfo window = fromJson(object);
  return {decoding::text(object, "desktop"), std::move(window)};
}

json::Json WindowInfo::toJson() const {
  json::Json out = json::Json::object();
  out["pid"] = pid;
  out["wid"] = wid;
  out["bundle"] = bundle;
  out["app"] = app;
  out["title"] = title;
  out["frame"] = frame.toJson();
  out["minimized"] = minimized;
  out["fullscreen"] = fullscreen;
  out["focused"] = focused;
  return out;
}

}  // namespace mosaro
