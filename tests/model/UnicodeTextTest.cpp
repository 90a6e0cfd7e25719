/*
 * Checks the text helpers for window titles and typed names: lowering case, searching, trimming,
 * cleaning a name, and converting between UTF-8, code points and UTF-16. The inputs are chosen at
 * the borders of each rule, such as signs that sit between letters in the code tables. The helpers
 * are plain functions, so the tests can run in any order.
 */
#include "model/UnicodeText.h"

#include <gtest/gtest.h>

namespace mosaro::unicode {
namespace {

// The sign × sits among the Latin-1 capitals; adding the usual offset of 32 would turn it into ÷.
// Text without case, such as 東京, must come through unchanged.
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

// In "aab" the search has to try again from the second a after its first attempt fails on it. The
// bracket rows guard the ASCII neighbours of the letters: [ and { differ by 32 just as Z and z do,
// yet must not match.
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

// Breaks, tabs and controls become one blank per run, and blanks at the ends go. Invisible marks
// are dropped only when nothing visible is left, because inside a name they can join an emoji or
// set the direction of text.
TEST(UnicodeText, NameTextKeepsOneLineThatShows) {
  struct Case {
    const char* what;
    std::string typed;
    std::string kept;
  };
  const Case cases[] = {
      {"a plain name", "Work", "Work"},
      {"a pasted line with its break", "Work\n", "Work"},
      {"two pasted lines", "Work\r\nHome", "Work Home"},
      {"a tab, which menus take for a key column", "Work\tHome", "Work Home"},
      {"a run of controls is one blank", "a\x01\x1b[31m\x7f\u0085b", "a [31m b"},
      {"line and paragraph separators", "a\u2028b\u2029c", "a b c"},
      {"only blanks", " \t\n\u3000", ""},
      {"only zero-width and direction marks", "\u200B\u200F\u2066\uFEFF", ""},
      {"a zero-width joiner inside an emoji stays", "\U0001F468\u200D\U0001F4BB", "\U0001F468\u200D\U0001F4BB"},
      {"right-to-left and mixed text stay", " \u05E2\u05D1\u05D5\u05D3\u05D4 2 ", "\u05E2\u05D1\u05D5\u05D3\u05D4 2"},
      {"combining marks stay", "e\u0301te\u0301", "e\u0301te\u0301"},
      {"a direction mark beside letters stays", "\u200FA", "\u200FA"},
  };
  for (const Case& c : cases) EXPECT_EQ(nameText(c.typed), c.kept) << c.what;
}

TEST(UnicodeText, IllFormedBytesDecodeAsReplacementCharacters) {
  // The literal is split because a hex escape takes all hex digits that follow, so the b would
  // become part of it.
  EXPECT_EQ(decode("a\xFF" "b"), (std::u32string{U'a', U'\uFFFD', U'b'}));
  EXPECT_EQ(encode(decode("\U0001F600 ж")), "\U0001F600 ж");
  // Above U+FFFF a character takes two units: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits
  // give 0xD800 + 0x3D and lower ten 0xDC00 + 0x200.
  EXPECT_EQ(utf16Units("\U0001F600"), (std::u16string{0xD83D, 0xDE00}));
}

}  // namespace
}  // namespace mosaro::unicode
