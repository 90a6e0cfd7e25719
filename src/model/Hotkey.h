#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "json/Json.h"

namespace mosaro {

namespace json {
class Reader;
}

// A global hot key: a key code (the numbering of the stored configuration) and the sum of the modifier
// masks held.
struct Hotkey {
  static constexpr int kCommand = 0x100;
  static constexpr int kShift = 0x200;
  static constexpr int kOption = 0x800;
  static constexpr int kControl = 0x1000;

  int key = 0;
  int mods = 0;

  Hotkey() = default;
  constexpr Hotkey(int key, int mods) : key(key), mods(mods) {}

  // True when command, option or control is held, or when the key is a function key. Shift alone is
  // not enough: it would swallow ordinary typing.
  bool usable() const;
  // The modifiers held as a Linux keyboard labels them, always in the order Ctrl, Alt, Shift, Super, joined
  // by "+" ("Ctrl+Alt"); empty for none.
  std::string modifierLabel() const;
  // The whole combination as menus write it: "Ctrl+Alt+1", "Ctrl+Alt+Super+→", "F5".
  std::string text() const;
  // For the digit keys 1 to 9: {"key": "3", "mods": ["ctrl", "opt", "shift", "cmd"]} with the words of the
  // modifiers held; for every other key the empty object.
  json::Json menuShortcut() const;

  // {"key", "mods"} as integers, in this order.
  json::Json toJson() const;
  // Both members are required integers.
  static Hotkey fromJson(const json::Reader& object);

  bool operator==(const Hotkey&) const = default;
};

}  // namespace mosaro

template <>
struct std::hash<mosaro::Hotkey> {
  std::size_t operator()(const mosaro::Hotkey& hotkey) const noexcept {
    return std::hash<long long>()((static_cast<long long>(hotkey.key) << 32) ^ static_cast<unsigned>(hotkey.mods));
  }
};
