#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace mosaro::platform::x11 {

// One key of the Mac keyboard as X knows it: the symbol it types on a US layout and its position
// (the evdev code, X key code minus 8), used when the keymap has no key for the symbol.
struct KeyCap {
  std::uint16_t macCode = 0;
  std::uint32_t keysym = 0;
  std::uint16_t evdev = 0;
};

// The key for a macOS virtual key code; nothing for codes without a key here.
std::optional<KeyCap> keyForMacCode(std::uint16_t macCode);
// The macOS virtual key code typing `keysym` (letters in either case); nothing when none does.
std::optional<std::uint16_t> macCodeForKeysym(std::uint32_t keysym);

// macOS modifier flags (the event-flag bits) and their X counterparts: Command is Super (Mod4), Option
// is Alt (Mod1).
namespace macflags {
constexpr std::uint64_t capsLock = 1ull << 16;
constexpr std::uint64_t shift = 1ull << 17;
constexpr std::uint64_t control = 1ull << 18;
constexpr std::uint64_t option = 1ull << 19;
constexpr std::uint64_t command = 1ull << 20;
}  // namespace macflags

// X core modifier masks.
namespace xmods {
constexpr std::uint16_t shift = 1;
constexpr std::uint16_t lock = 2;
constexpr std::uint16_t control = 4;
constexpr std::uint16_t mod1 = 8;   // Alt
constexpr std::uint16_t mod2 = 16;  // Num Lock
constexpr std::uint16_t mod4 = 64;  // Super
}  // namespace xmods

std::uint16_t xModifiersFromMac(std::uint64_t flags);
std::uint64_t macFlagsFromX(std::uint16_t state);

// The modifier keys to hold for `flags`, as key symbols, in the order they are pressed.
struct ModifierKey {
  std::uint64_t flag;
  std::uint32_t keysym;
  std::uint16_t evdev;
};
std::span<const ModifierKey> modifierKeys();

}  // namespace mosaro::platform::x11
