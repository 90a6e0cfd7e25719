/*
 * Builds an AppInfo from a JSON object, which must be an object before its members are read.
 */
#include "model/AppInfo.h"

#include "json/Reader.h"
#include "model/Decoding.h"

namespace mosaro {

AppInfo AppInfo::fromJson(const json::Reader& object) {
  object.requireObject();
  AppInfo app;
  app.bundle = decoding::text(object, "bundle");
  app.name = decoding::text(object, "name");
  // Read only for its type check.
  if (object.has("path")) object.member("path").asString();
  app.pid = object.optionalInteger<std::int64_t>("pid");
  return app;
}

}  // namespace mosaro
