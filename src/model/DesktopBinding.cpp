/*
 * Builds and splits binding keys and converts a binding to and from JSON. The key is not part of
 * the JSON object, so whoever stores a binding has to keep the key beside it.
 */
#include "model/DesktopBinding.h"

#include <nlohmann/json.hpp>

#include "json/Reader.h"
#include "model/Decoding.h"

namespace mosaro {

std::string DesktopBinding::keyOf(std::string_view desktop, std::string_view display) {
  // The desktop part must not contain "@": "a@b" with display "c" gives "a@b@c", from which
  // desktopOf() returns "a".
  return std::string(desktop) + "@" + std::string(display);
}

std::string DesktopBinding::desktopOf(std::string_view bindingKey) {
  return std::string(bindingKey.substr(0, bindingKey.find('@')));
}

json::Json DesktopBinding::toJson() const {
  json::Json object = json::Json::object();
  object["set"] = set ? json::Json(*set) : json::Json(nullptr);
  object["display"] = display;
  object["index"] = index;
  return object;
}

DesktopBinding DesktopBinding::fromJson(const json::Reader& object) {
  object.requireObject();
  DesktopBinding binding;
  binding.set = decoding::optionalText(object, "set");
  binding.display = decoding::text(object, "display");
  binding.index = object.integer<std::int64_t>("index", 0);
  return binding;
}

}  // namespace mosaro
