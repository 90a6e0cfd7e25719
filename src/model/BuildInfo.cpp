#include "model/BuildInfo.h"

#include "json/Reader.h"
#include "model/Decoding.h"

namespace mosaro {

BuildInfo BuildInfo::fromJson(const json::Reader& object) {
  // A null answer reads as the defaults.
  if (!object.isNull()) object.requireObject();
  BuildInfo info;
  info.version = decoding::text(object, "version");
  info.build = decoding::text(object, "build");
  info.updates = object.boolean("updates");
  return info;
}

}  // namespace mosaro
