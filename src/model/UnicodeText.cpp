/*
 * Converts between UTF-8, code points and UTF-16, and builds lower-casing, trimming, name clean-up
 * and matching on top. Other than on the ASCII shortcuts, text passes through decode, which
 * repairs ill-formed input first, so the character tests see whole code points; encode turns the
 * result back into UTF-8.
 */
#include "model/UnicodeText.h"

#include <cstdint>

#include "common/Utf8.h"

namespace mosaro::unicode {

std::u32string decode(std::string_view text) {
  std::string repaired;
  if (!mosaro::text::isValidUtf8(text)) {
    repaired = mosaro::text::repairUtf8(text);
    // The view now points into `repaired`, which is declared outside this block so that it
    // outlives the loop below.
    text = repaired;
  }
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b0 = static_cast<std::uint8_t>(text[i]);
    // The lead byte alone gives the length. This holds because the text is valid by now: no
    // continuation byte can stand here, and text[i + k] stays inside the text. For E2 82 AC, c
    // goes from 0x2 over 0x82 to 0x20AC.
    std::size_t length = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? b0 : length == 2 ? (b0 & 0x1F) : length == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<std::uint8_t>(text[i + k]) & 0x3F);
    out.push_back(c);
    i += length;
  }
  return out;
}

std::string encode(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  // Expects Unicode scalar values, such as decode gives; the size of each picks one to four bytes.
  for (const char32_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::u16string utf16Units(std::string_view text) {
  std::u16string out;
  for (const char32_t c : decode(text)) {
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      // U+1F600 leaves v = 0xF600, whose upper bits give 0xD83D and whose lower ten bits give
      // 0xDE00.
      const char32_t v = c - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    }
  }
  return out;
}

char32_t toLower(char32_t c) {
  const auto in = [c](char32_t from, char32_t to) { return c >= from && c <= to; };
  const bool even = c % 2 == 0;
  if (in('A', 'Z')) return c + 0x20;
  if (c < 0xC0) return c;
  // U+00D7, the multiplication sign, sits among these capitals and has no small form.
  if (in(0xC0, 0xDE) && c != 0xD7) return c + 0x20;
  // Must come before the range below, where its even value would turn it into U+0131, the dotless
  // i.
  if (c == 0x130) return 'i';
  if (c == 0x178) return 0xFF;
  // In these ranges capitals and small letters alternate, so parity tells them apart. Capitals are
  // even here and odd in the next line's ranges: U+0100 becomes U+0101, U+0139 becomes U+013A.
  if (in(0x100, 0x137) || in(0x14A, 0x177)) return even ? c + 1 : c;
  if (in(0x139, 0x148) || in(0x179, 0x17E)) return even ? c : c + 1;
  if (c == 0x386) return 0x3AC;
  if (in(0x388, 0x38A)) return c + 37;
  if (c == 0x38C) return 0x3CC;
  if (in(0x38E, 0x38F)) return c + 63;
  if (in(0x391, 0x3AB) && c != 0x3A2) return c + 0x20;
  if (in(0x400, 0x40F)) return c + 0x50;
  if (in(0x410, 0x42F)) return c + 0x20;
  if (in(0x460, 0x481) || in(0x48A, 0x4BF) || in(0x4D0, 0x52F)) return even ? c + 1 : c;
  if (c == 0x4C0) return 0x4CF;
  if (in(0x4C1, 0x4CE)) return even ? c : c + 1;
  if (in(0x531, 0x556)) return c + 0x30;
  if (in(0x1E00, 0x1E95) || in(0x1EA0, 0x1EFF)) return even ? c + 1 : c;
  if (in(0xFF21, 0xFF3A)) return c + 0x20;
  return c;
}

std::string lower(std::string_view text) {
  bool ascii = true;
  // A single byte from 0x80 up sends the whole text through decode and encode.
  for (const char ch : text) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
  if (ascii) {
    std::string out(text);
    for (char& ch : out) {
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 0x20);
    }
    return out;
  }
  std::u32string points = decode(text);
  for (char32_t& c : points) c = toLower(c);
  return encode(points);
}

bool isWhitespace(char32_t c) {
  // The zero-width space U+200B is not counted here; isInvisible covers it for nameText.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

std::string trim(std::string_view text) {
  const std::u32string points = decode(text);
  std::size_t begin = 0;
  std::size_t end = points.size();
  while (begin < end && isWhitespace(points[begin])) ++begin;
  while (end > begin && isWhitespace(points[end - 1])) --end;
  // Text of nothing but white space leaves begin equal to end and gives an empty string.
  return encode(std::u32string_view(points).substr(begin, end - begin));
}

namespace {

bool isControl(char32_t c) {
  // The line and paragraph separators U+2028 and U+2029 lie outside the control ranges but break a
  // line as well.
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Characters that take no room and show nothing on their own.
bool isInvisible(char32_t c) {
  return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) ||
         c == 0x00AD || c == 0x034F || c == 0x061C || c == 0x180E || c == 0xFEFF;
}

}  // namespace

std::string nameText(std::string_view typed) {
  std::u32string line;
  bool inRun = false;
  for (const char32_t c : decode(typed)) {
    if (isControl(c)) {
      // Only the first character of a run adds a blank, so a carriage return, a line feed and a
      // tab in a row become one.
      if (!inRun) line += U' ';
      inRun = true;
    } else {
      line += c;
      inRun = false;
    }
  }
  bool shows = false;
  for (const char32_t c : line) shows = shows || !(isWhitespace(c) || isInvisible(c));
  // Invisible characters inside a name that shows something are kept; trim takes only white space
  // off its ends.
  return shows ? trim(encode(line)) : std::string();
}

namespace {

bool isAscii(std::string_view text) {
  for (const char ch : text) {
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  }
  return true;
}

char lowerAscii(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 0x20) : ch; }

}  // namespace

bool containsIgnoringCase(std::string_view haystack, std::string_view needle) {
  // Titles are matched for every window of every solve: plain ASCII is compared in place.
  if (isAscii(haystack) && isAscii(needle)) {
    if (needle.size() > haystack.size()) return false;
    // The bound lets the loop run once even for an empty haystack, so an empty needle is found
    // there too, as find() does below.
    for (std::size_t at = 0; at + needle.size() <= haystack.size(); ++at) {
      std::size_t i = 0;
      while (i < needle.size() && lowerAscii(haystack[at + i]) == lowerAscii(needle[i])) ++i;
      if (i == needle.size()) return true;
    }
    return false;
  }
  // One side with a non-ASCII character is enough to come here. U+0130 in the haystack then
  // matches a plain "i", since toLower maps it so.
  return lower(haystack).find(lower(needle)) != std::string::npos;
}

}  // namespace mosaro::unicode
