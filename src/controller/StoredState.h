#pragma once

#include <optional>
#include <string>
#include <vector>

#include "json/Json.h"
#include "model/FreeWindow.h"
#include "model/OrderedMap.h"

namespace mosaro {

// The run-time state kept in state.json between runs.
struct StoredState {
  OrderedMap<std::string> active;                          // screen uuid -> preset id
  OrderedMap<std::string> lastActive;                      // screen uuid -> preset id
  OrderedMap<std::optional<std::string>> desktops;         // preset id -> desktop key or none
  OrderedMap<std::vector<FreeWindow>> freeWindows;         // note key -> windows outside the tiles

  // {"active", "lastActive", "desktops", "freeWindows"} in this order.
  json::Json toJson() const;

  // Reads what it can of `state`: a member of the wrong type counts as empty and an entry that cannot
  // be read is skipped; each such loss is described in `problems`. Never throws.
  static StoredState fromJson(const json::Json& state, std::vector<std::string>& problems);
};

}  // namespace mosaro
