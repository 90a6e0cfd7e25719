#pragma once

#include <optional>
#include <string>

namespace mosaro {

// Key caps and key code facts of macOS virtual key codes.
struct Keys {
  // The text drawn on a key cap: the digit, the capital letter, "F1" … "F20", the current table's
  // space text, a key's name as a Linux keyboard labels it ("Return", "←", "Esc", …), or "?" for a code it does not know.
  static std::string name(int code);
  // True for the codes of F1 to F20.
  static bool isFunction(int code);
};

// A key where it sits on the keyboard, whatever the layout maps it to. The values are the USB HID usage
// ids of the keyboard page, the usual toolkit-neutral identity of a physical key.
enum class PhysicalKey : unsigned {
  keyA = 0x04, keyB, keyC, keyD, keyE, keyF, keyG, keyH, keyI, keyJ, keyK, keyL, keyM,
  keyN, keyO, keyP, keyQ, keyR, keyS, keyT, keyU, keyV, keyW, keyX, keyY, keyZ,
  digit1 = 0x1e, digit2, digit3, digit4, digit5, digit6, digit7, digit8, digit9, digit0,
  enter = 0x28, escape, backspace, tab, space, minus, equal, bracketLeft, bracketRight, backslash,
  semicolon = 0x33, quote, backquote, comma, period, slash,
  f1 = 0x3a, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  home = 0x4a, pageUp, forwardDelete, end, pageDown, arrowRight, arrowLeft, arrowDown, arrowUp,
  numpad1 = 0x59, numpad2, numpad3, numpad4, numpad5, numpad6, numpad7, numpad8, numpad9, numpad0,
  f13 = 0x68, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24,
};

// The macOS virtual key code of a physical key; nothing for a key that can never be part of a hot key
// (Escape, keypad keys, keys beyond F20, modifiers).
std::optional<int> macKeyCode(PhysicalKey key);

// The physical key of a Linux input event code (an X11 key code minus 8), as the toolkit reports it in
// a key event's native scan code; nothing for a code outside the keys above.
std::optional<PhysicalKey> physicalKeyFromEvdev(int code);

}  // namespace mosaro
