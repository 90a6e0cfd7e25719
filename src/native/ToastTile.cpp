/*
 * Adds a tile's tint, slot 0 included, to its rectangle's JSON.
 */
#include "native/ToastTile.h"

#include <nlohmann/json.hpp>

namespace mosaro {

json::Json ToastTile::toJson() const {
  json::Json out = rect.toJson();
  if (tint) out["tint"] = *tint;
  return out;
}

}  // namespace mosaro
