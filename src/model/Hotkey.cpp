/*
 * Turns a key code and its modifier mask into menu text, a menu shortcut object and stored JSON,
 * and reads the JSON back. Key names come from Keys, so the text can change with the current
 * texts, while the JSON holds plain numbers.
 */
#include "model/Hotkey.h"

#include <nlohmann/json.hpp>

#include <utility>

#include "json/Reader.h"
#include "model/Keys.h"

namespace mosaro {
namespace {

// Position i holds the code of digit i + 1. The codes are not in numeric order (5 is 23, 6 is 22),
// so a digit is found by search, not by subtraction.
constexpr int kDigitCodes[] = {18, 19, 20, 21, 23, 22, 26, 28, 25};

}  // namespace

bool Hotkey::usable() const {
  if ((mods & (kCommand | kOption | kControl)) != 0) return true;
  // Reached with Shift alone or with no modifier at all.
  return Keys::isFunction(key);
}

std::string Hotkey::modifierLabel() const {
  std::string label;
  for (const auto& [mask, name] : {std::pair{kControl, "Ctrl"}, std::pair{kOption, "Alt"}, std::pair{kShift, "Shift"},
                                   std::pair{kCommand, "Super"}}) {
    if ((mods & mask) == 0) continue;
    if (!label.empty()) label += '+';
    label += name;
  }
  return label;
}

std::string Hotkey::text() const {
  const std::string modifiers = modifierLabel();
  return modifiers.empty() ? Keys::name(key) : modifiers + "+" + Keys::name(key);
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
    // The position gives the digit: code 20 sits at position 2, so the key is "3".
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
  // Checked before asInteger so that a null member is reported as missing.
  if (key.isNull()) key.fail("missing");
  if (mods.isNull()) mods.fail("missing");
  return Hotkey(key.asInteger<int>(), mods.asInteger<int>());
}

}  // namespace mosaro
