/*
 * Translates between three numberings of keys and names the keys for display. A key event's Linux
 * code becomes a PhysicalKey through evdevKeys, and that becomes the stored macOS code through
 * codes; Keys::name then turns the stored code into a cap. The second step covers fewer keys than
 * the first, and this is what keeps Escape, the keypad and F21 to F24 out of hot keys. The lookup
 * tables are built on first use and not changed afterwards.
 */
#include "model/Keys.h"

#include <linux/input-event-codes.h>

#include <array>
#include <unordered_map>
#include <utility>

#include "common/Concat.h"
#include "strings/CurrentTexts.h"

namespace mosaro {
namespace {

// Position is the letter's place in the alphabet: A is 0, B is 11, Z is 6. Code 0 is thus a real
// key and cannot serve as a mark for "no key".
constexpr std::array<int, 26> kLetterCodes = {0,  11, 8,  2,  14, 3,  5,  4,  34, 38, 40, 37, 46,
                                              45, 31, 35, 12, 15, 1,  17, 32, 9,  13, 7,  16, 6};
// Position i is digit i + 1. Digit 0 is in the symbol table instead, so the nine positions line up
// with presets 1 to 9.
constexpr std::array<int, 9> kDigitCodes = {18, 19, 20, 21, 23, 22, 26, 28, 25};
// Position i is F(i + 1), with F13 to F20 from position 12. The codes follow no pattern, so both
// directions depend on this order.
constexpr std::array<int, 20> kFunctionCodes = {122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                                103, 111, 105, 107, 113, 106, 64, 79,  80,  90};

constexpr int kSpaceCode = 49;
constexpr int kReturnCode = 36;

// Keys whose cap is a symbol; Escape has a cap but is never recorded.
struct SymbolKey {
  std::optional<PhysicalKey> key;
  int code;
  // Empty for Return and Space: Keys::name answers those two from the current texts before it
  // searches this table.
  const char* cap;
};

const std::array<SymbolKey, 25>& symbolKeys() {
  using K = PhysicalKey;
  // The array size is fixed at 25, so a new row needs a larger size here and in the return type.
  static const std::array<SymbolKey, 25> table = {{
      {K::digit0, 29, "0"},          {K::enter, kReturnCode, ""},         {K::tab, 48, "Tab"},
      {K::space, kSpaceCode, ""},    {K::backspace, 51, "Backspace"},     {K::forwardDelete, 117, "Delete"},
      {K::home, 115, "Home"},           {K::end, 119, "End"},          {K::pageUp, 116, "Page Up"},
      {K::pageDown, 121, "Page Down"},       {K::arrowLeft, 123, "←"},    {K::arrowRight, 124, "→"},
      {K::arrowDown, 125, "↓"},      {K::arrowUp, 126, "↑"},      {K::equal, 24, "="},
      {K::minus, 27, "-"},           {K::bracketRight, 30, "]"},  {K::bracketLeft, 33, "["},
      {K::quote, 39, "'"},           {K::semicolon, 41, ";"},     {K::backslash, 42, "\\"},
      {K::comma, 43, ","},           {K::slash, 44, "/"},         {K::period, 47, "."},
      {K::backquote, 50, "`"},
  }};
  return table;
}

// Kept out of symbolKeys so that codes has no entry for Escape and macKeyCode gives nothing for
// it, while Keys::name can still show its cap.
constexpr int kEscapeCode = 53;

template <std::size_t N>
int indexOf(const std::array<int, N>& codes, int code) {
  // Gives the position of the first match, or -1. A position of 0 is a valid result, so callers
  // must test for >= 0.
  for (std::size_t i = 0; i < N; ++i) {
    if (codes[i] == code) return static_cast<int>(i);
  }
  return -1;
}

// Works only within a run of consecutive PhysicalKey values. From keyA (0x04), 16 steps give 0x14,
// which is keyQ; a step past the end of a run would land on an unrelated key.
PhysicalKey offset(PhysicalKey first, int by) {
  return static_cast<PhysicalKey>(static_cast<unsigned>(first) + static_cast<unsigned>(by));
}

// Built on first use and kept.
const std::unordered_map<unsigned, int>& codes() {
  static const std::unordered_map<unsigned, int> table = [] {
    std::unordered_map<unsigned, int> built;
    // The enum's number serves as the map key. emplace keeps an existing entry, so if two tables
    // named the same key the earlier one would win.
    const auto add = [&](PhysicalKey key, int code) { built.emplace(static_cast<unsigned>(key), code); };
    for (int i = 0; i < 26; ++i) add(offset(PhysicalKey::keyA, i), kLetterCodes[i]);
    for (int i = 0; i < 9; ++i) add(offset(PhysicalKey::digit1, i), kDigitCodes[i]);
    for (int i = 0; i < 12; ++i) add(offset(PhysicalKey::f1, i), kFunctionCodes[i]);
    // A second loop is needed because f13 starts at 0x68 and does not follow f12 (0x45). The codes
    // do continue in one array, so F13 takes position 12, code 105.
    for (int i = 0; i < 8; ++i) add(offset(PhysicalKey::f13, i), kFunctionCodes[12 + i]);
    for (const SymbolKey& symbol : symbolKeys()) {
      if (symbol.key) add(*symbol.key, symbol.code);
    }
    return built;
  }();
  return table;
}

const std::unordered_map<int, PhysicalKey>& evdevKeys() {
  static const std::unordered_map<int, PhysicalKey> table = [] {
    using K = PhysicalKey;
    // Lists the keys whose Linux codes do not run in step with PhysicalKey. F11 and F12 are here
    // because their codes do not follow KEY_F10, and the keypad digits because their codes go by
    // rows of the pad.
    std::unordered_map<int, PhysicalKey> built = {
        {KEY_ESC, K::escape},         {KEY_MINUS, K::minus},         {KEY_EQUAL, K::equal},
        {KEY_BACKSPACE, K::backspace}, {KEY_TAB, K::tab},             {KEY_LEFTBRACE, K::bracketLeft},
        {KEY_RIGHTBRACE, K::bracketRight}, {KEY_ENTER, K::enter},     {KEY_SEMICOLON, K::semicolon},
        {KEY_APOSTROPHE, K::quote},   {KEY_GRAVE, K::backquote},     {KEY_BACKSLASH, K::backslash},
        {KEY_COMMA, K::comma},        {KEY_DOT, K::period},          {KEY_SLASH, K::slash},
        {KEY_SPACE, K::space},        {KEY_HOME, K::home},           {KEY_UP, K::arrowUp},
        {KEY_PAGEUP, K::pageUp},      {KEY_LEFT, K::arrowLeft},      {KEY_RIGHT, K::arrowRight},
        {KEY_END, K::end},            {KEY_DOWN, K::arrowDown},      {KEY_PAGEDOWN, K::pageDown},
        {KEY_DELETE, K::forwardDelete}, {KEY_F11, K::f11},           {KEY_F12, K::f12},
        {KEY_0, K::digit0},           {KEY_KP0, K::numpad0},
        {KEY_KP1, K::numpad1},        {KEY_KP2, K::numpad2},         {KEY_KP3, K::numpad3},
        {KEY_KP4, K::numpad4},        {KEY_KP5, K::numpad5},         {KEY_KP6, K::numpad6},
        {KEY_KP7, K::numpad7},        {KEY_KP8, K::numpad8},         {KEY_KP9, K::numpad9},
    };
    // Digits 1 to 9, F1 to F10 and F13 to F24 have consecutive codes on both sides, so a start and
    // a count are enough.
    for (int i = 0; i < 9; ++i) built.emplace(KEY_1 + i, offset(K::digit1, i));
    for (int i = 0; i < 10; ++i) built.emplace(KEY_F1 + i, offset(K::f1, i));
    for (int i = 0; i < 12; ++i) built.emplace(KEY_F13 + i, offset(K::f13, i));
    // The letter rows of the keyboard, left to right.
    const std::pair<int, const char*> rows[] = {{KEY_Q, "QWERTYUIOP"}, {KEY_A, "ASDFGHJKL"}, {KEY_Z, "ZXCVBNM"}};
    for (const auto& [first, letters] : rows) {
      // Linux numbers letters by their place in the row, PhysicalKey by the alphabet. In the first
      // row W is at i = 1, so KEY_Q + 1 maps to keyA + 22, which is keyW.
      for (int i = 0; letters[i] != '\0'; ++i) built.emplace(first + i, offset(K::keyA, letters[i] - 'A'));
    }
    return built;
  }();
  return table;
}

}  // namespace

std::string Keys::name(int code) {
  if (const int digit = indexOf(kDigitCodes, code); digit >= 0) return std::string(1, static_cast<char>('1' + digit));
  if (const int letter = indexOf(kLetterCodes, code); letter >= 0) {
    return std::string(1, static_cast<char>('A' + letter));
  }
  if (const int function = indexOf(kFunctionCodes, code); function >= 0) return text::concat("F", std::to_string(function + 1));
  // Read from the current texts on each call, so a stored copy of the name would not follow a
  // change of texts.
  if (code == kSpaceCode) return texts().spaceKey();
  if (code == kReturnCode) return texts().returnKey();
  if (code == kEscapeCode) return "Esc";
  for (const SymbolKey& symbol : symbolKeys()) {
    if (symbol.code == code) return symbol.cap;
  }
  return "?";
}

bool Keys::isFunction(int code) { return indexOf(kFunctionCodes, code) >= 0; }

std::optional<int> macKeyCode(PhysicalKey key) {
  const auto& table = codes();
  const auto found = table.find(static_cast<unsigned>(key));
  // Found for evdevKeys but not here: Escape, the keypad digits and F21 to F24. A caller must
  // expect nothing even for a key that physicalKeyFromEvdev knows.
  if (found == table.end()) return std::nullopt;
  return found->second;
}

std::optional<PhysicalKey> physicalKeyFromEvdev(int code) {
  const auto& table = evdevKeys();
  const auto found = table.find(code);
  if (found == table.end()) return std::nullopt;
  return found->second;
}

}  // namespace mosaro
