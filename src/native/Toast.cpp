/*
 * Builds the JSON object of a toast from its own fields and the objects made for its controls,
 * options and tiles.
 */
#include "native/Toast.h"

#include <nlohmann/json.hpp>

namespace mosaro {
namespace {

// Both members are written even when empty, unlike the toast's own title.
json::Json controlJson(const ToastControl& control) {
  json::Json out = json::Json::object();
  out["id"] = control.id;
  out["title"] = control.title;
  return out;
}

}  // namespace

json::Json Toast::toJson() const {
  json::Json out = json::Json::object();
  out["id"] = id;
  if (!title.empty()) out["title"] = title;
  out["text"] = text;
  if (!icon.empty()) out["icon"] = icon;
  // Made an array up front, so that a toast without buttons sends [] and not null.
  json::Json buttonList = json::Json::array();
  for (const ToastControl& button : buttons) buttonList.push_back(controlJson(button));
  out["buttons"] = std::move(buttonList);
  if (!options.empty()) {
    json::Json optionList = json::Json::array();
    for (const ToastOption& option : options) optionList.push_back(option.toJson());
    out["options"] = std::move(optionList);
  }
  if (!picture.empty()) {
    json::Json tiles = json::Json::array();
    for (const ToastTile& tile : picture) tiles.push_back(tile.toJson());
    out["picture"] = std::move(tiles);
  }
  if (check) out["check"] = controlJson(*check);
  out["closable"] = closable;
  out["timeout"] = json::jd(timeout);
  return out;
}

}  // namespace mosaro
