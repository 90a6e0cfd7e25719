#include "model/Hotkey.h"

#include <nlohmann/json.hpp>

#include "json/Reader.h"
#include "model/Keys.h"

namespace mosaro {
namespace {

constexpr int kDigitCodes[] = {18, 19, 20, 21, 23, 22, 26, 28, 25};

}  // namespace

bool Hotkey::usable() const {
  if ((mods & (kCommand | kOption | kControl)) != 0) return true;
  return Keys::isFunction(key);
}

std::string Hotkey::modifierLabel() const {
  std::string label;
  if (mods & kControl) label += "⌃";
  if (mods & kOption) label += "⌥";
  if (mods & kShift) label += "⇧";
  if (mods & kCommand) label += "⌘";
  return label;
}

json::Json Hotkey::menuShortcut() const {
  for (int digit = 0; digit < 9; ++digit) {
    if (kDigitCodes[digit] != key) continue;
    json::Json words = json::Json::array();
    if (mods & kControl) words.push_back("ctrl");
    if (mods & kOption) words.push_back("opt");
    if (mods & kShift) words.push_back("shift");
    if (mods & kCommand) words.push_back("cmd");
    json::Json shortcut = json::Json::object();
    shortcut["key"] = std::string(1, static_cast<char>('1' + digit));
    shortcut["mods"] = std::move(words);
    return shortcut;
  }
  return json::Json::object();
}

json::Json Hotkey::toJson() const {
  json::Json object = json::Json::object();
  object["key"] = key;
  object["mods"] = mods;
  return object;
}

Hotkey Hotkey::fromJson(const json::Reader& object) {
  object.requireObject();
  const json::Reader key = object.member("key");
  const json::Reader mods = object.member("mods");
  if (key.isNull()) key.fail("missing");
  if (mods.isNull()) mods.fail("missing");
  return Hotkey(key.asInteger<int>(), mods.asInteger<int>());
}

}  // namespace mosaro
