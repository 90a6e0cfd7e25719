#include "model/UnicodeText.h"

#include <gtest/gtest.h>

namespace mosaro::unicode {
namespace {

TEST(UnicodeText, LowerCaseCoversTheScriptsOfWindowTitles) {
  struct Case {
    const char* text;
    const char* lower;
  } cases[] = {
      {"Mail INBOX", "mail inbox"},
      {"ÀÉÎÕÜ ×", "àéîõü ×"},
      {"ЁЖИК Ѣ", "ёжик ѣ"},
      {"ΑΘΩ Ά", "αθω ά"},
      {"ŁÓDŹ Ğ", "łódź ğ"},
      {"ß 東京", "ß 東京"},
  };
  for (const auto& c : cases) EXPECT_EQ(lower(c.text), c.lower) << c.text;
}

TEST(UnicodeText, ContainsIgnoringCaseFindsPiecesInAnyPlaceAndScript) {
  struct Case {
    const char* haystack;
    const char* needle;
    bool found;
  } cases[] = {
      {"Отчёт — ТЕКСТ", "текст", true},
      {"Report", "reports", false},
      {"Quarterly REPORT", "report", true},
      {"report", "REPORT", true},
      {"Report", "", true},
      {"", "", true},
      {"", "a", false},
      {"aab", "ab", true},  // a partial match just before the real one
      {"Reprt", "report", false},
      {"[@Z`]", "[@z`]", true},  // only letters change case
      {"[@Z`]", "{@z`}", false},
      {"İnbox", "inbox", true},  // a capital I with dot lowers to a plain i
      {"Mail", "м", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(containsIgnoringCase(c.haystack, c.needle), c.found) << c.haystack << " / " << c.needle;
  }
}

TEST(UnicodeText, TrimRemovesUnicodeSpaces) {
  EXPECT_EQ(trim("\u00A0\u3000 a b\t\n\u2009"), "a b");
  EXPECT_EQ(trim("   "), "");
}

TEST(UnicodeText, IllFormedBytesDecodeAsReplacementCharacters) {
  EXPECT_EQ(decode("a\xFF" "b"), (std::u32string{U'a', U'\uFFFD', U'b'}));
  EXPECT_EQ(encode(decode("\U0001F600 ж")), "\U0001F600 ж");
  EXPECT_EQ(utf16Units("\U0001F600"), (std::u16string{0xD83D, 0xDE00}));
}

}  // namespace
}  // namespace mosaro::unicode
