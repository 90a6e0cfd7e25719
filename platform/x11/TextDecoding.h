#pragma once

#include <string>
#include <string_view>

namespace mosaro::platform::x11 {

// How the bytes of a text property are encoded, after its type atom.
enum class TextEncoding { Utf8, Latin1, CompoundText, Unknown };

// ISO 8859-1 bytes as UTF-8.
std::string latin1ToUtf8(std::string_view bytes);

// X compound text (ISO 2022 with the designations the X libraries write: the ISO 8859 sets, the
// Chinese, Japanese and Korean double-byte sets, JIS X 0201 and UTF-8 segments) as UTF-8. Bytes of a
// set it does not know become U+FFFD; it never fails.
std::string compoundTextToUtf8(std::string_view bytes);

// Any text property as valid UTF-8; unknown encodings are read as UTF-8 and repaired.
std::string textToUtf8(std::string_view bytes, TextEncoding encoding);

// Valid UTF-8 made to fit one line, for a window title: tabs, line and paragraph breaks become spaces
// and the other control characters (C0, DEL, C1) are dropped, since every list that shows the title
// gives it one line.
std::string oneLine(std::string_view utf8);

}  // namespace mosaro::platform::x11
