#pragma once

#include "json/DateTime.h"
#include "json/Json.h"
#include "model/Layout.h"

namespace mosaro {

namespace json {
class Reader;
}

// A deleted preset, kept for restoring.
struct TrashedSet {
  Layout set;
  json::Timestamp at;  // when it was deleted

  // {"set", "at"}: the preset's stored form and the local date-time of deletion.
  json::Json toJson() const;
  // "set" is a required preset object; an "at" that is missing or does not read as a date-time becomes
  // `now`.
  static TrashedSet fromJson(const json::Reader& object, json::Timestamp now);
};

}  // namespace mosaro
