#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mosaro::text {

// True when every byte sequence of `text` is well-formed UTF-8 (no overlongs, surrogates or values
// above U+10FFFF).
bool isValidUtf8(std::string_view text);

// `text` with every ill-formed sequence replaced by U+FFFD, one replacement per maximal ill-formed
// subpart, as the Unicode standard recommends. Valid text comes back unchanged.
std::string repairUtf8(std::string_view text);

// The longest prefix of valid UTF-8 `text` that is at most `maxBytes` long and never ends inside a
// code point.
std::string_view cutUtf8(std::string_view text, std::size_t maxBytes);

}  // namespace mosaro::text
