#pragma once

#include <string>
#include <string_view>

// Small Unicode helpers for matching window titles and application names, without a locale.
namespace mosaro::unicode {

// The code points of UTF-8 text; ill-formed bytes read as U+FFFD.
std::u32string decode(std::string_view text);
std::string encode(std::u32string_view text);
// The UTF-16 code units of UTF-8 text.
std::u16string utf16Units(std::string_view text);

// Simple lower-case mapping of one code point for the Latin, Greek, Cyrillic and Armenian letters;
// every other code point maps to itself.
char32_t toLower(char32_t c);
// `text` in lower case (per code point, as toLower()).
std::string lower(std::string_view text);

// White space as regular expressions and trimming understand it, Unicode spaces included.
bool isWhitespace(char32_t c);
// `text` without leading and trailing white space.
std::string trim(std::string_view text);

// A name typed or pasted into a one-line field, as it is kept: each run of line breaks, tabs and other
// control characters becomes one blank (shown, they would break menus and rows apart), white space around
// it is dropped, and a name of nothing but invisible format characters (zero-width spaces, joiners,
// direction marks) is empty, as one of blanks is.
std::string nameText(std::string_view typed);

// True when `needle` occurs in `haystack`, both compared in lower case. An empty needle is found.
bool containsIgnoringCase(std::string_view haystack, std::string_view needle);

}  // namespace mosaro::unicode
