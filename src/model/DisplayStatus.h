#pragma once

#include <optional>
#include <string>
#include <vector>

#include "json/Json.h"

namespace mosaro {

namespace json {
class Reader;
}

// The state of the built-in screen and of the safety that turns it off while external monitors are
// attached.
struct DisplayStatus {
  std::vector<std::string> anchors;  // uuids of the monitors chosen to turn the built-in screen off
  bool available = false;
  bool builtinDisabled = false;
  bool builtinOnline = true;
  bool externalOnline = false;
  std::optional<std::string> error;  // "code" or "code:number" of the last failure

  // Whether the machine has a built-in screen: lit now, or dark because it was turned off here. Without one
  // nothing about it is asked or shown.
  bool hasBuiltin() const { return builtinOnline || builtinDisabled; }

  // Every member is optional; `builtinOnline` alone defaults to true.
  static DisplayStatus fromJson(const json::Reader& object);
  // The interface text for `error`, or nothing when there is no error.
  std::optional<std::string> errorText() const;
  // `available`, `builtinDisabled`, `builtinOnline`, `externalOnline`, `error` (null when absent).
  json::Json toJson() const;
};

}  // namespace mosaro
