/*
 * Checks that broken UTF-8 is repaired with U+FFFD and that cutting to a byte limit keeps
 * characters whole.
 */
#include "common/Utf8.h"

#include <gtest/gtest.h>

namespace mosaro::text {
namespace {

TEST(Utf8, RepairsEachMaximalIllFormedSubpart) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    // A sequence cut short gives one replacement. C0, ED A0 and F4 90 cannot begin a valid
    // sequence, so there each byte is replaced by itself.
    std::string input, expected;
  } cases[] = {
      {"plain", "plain"},
      {"Окно 😀", "Окно 😀"},
      {"a\x80" "b", "a" + r + "b"},
      {"\xC3", r},                               // truncated two-byte sequence
      {"\xE2\x82", r},                           // truncated three-byte sequence: one replacement
      {"\xE2\x82" "A", r + "A"},
      {"\xC0\xAF", r + r},                       // overlong
      {"\xED\xA0\x80", r + r + r},               // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},       // above U+10FFFF
      {"\xF0\x9F\x98", r},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(repairUtf8(c.input), c.expected) << c.input;
    EXPECT_TRUE(isValidUtf8(repairUtf8(c.input)));
  }
}

TEST(Utf8, CutsOnlyBetweenCodePoints) {
  const std::string text = "aé😀";  // 1 + 2 + 4 bytes
  EXPECT_EQ(cutUtf8(text, 100), text);
  EXPECT_EQ(cutUtf8(text, 2), "a");
  EXPECT_EQ(cutUtf8(text, 3), "aé");
  // Six bytes end inside the emoji, which fills bytes 3 to 6 counted from 0, so the cut falls back
  // to 3.
  EXPECT_EQ(cutUtf8(text, 6), "aé");
  EXPECT_EQ(cutUtf8(text, 0), "");
}

}  // namespace
}  // namespace mosaro::text
