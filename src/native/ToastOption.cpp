#include "native/ToastOption.h"

#include <nlohmann/json.hpp>

namespace mosaro {

json::Json ToastOption::toJson() const {
  json::Json out = json::Json::object();
  out["id"] = id;
  out["title"] = title;
  if (!subtitle.empty()) out["subtitle"] = subtitle;
  json::Json tileList = json::Json::array();
  for (const ToastTile& tile : tiles) tileList.push_back(tile.toJson());
  out["tiles"] = std::move(tileList);
  // The host draws the card chosen; a card is never sent as chosen.
  out["selected"] = false;
  return out;
}

}  // namespace mosaro
