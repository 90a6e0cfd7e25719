/*
 * Picks the part of a window title that tells it from the application's other windows. The title
 * is repaired, cut at spaced dashes into trimmed pieces, and stripped of application names and
 * bare numbers; the last piece left is the answer.
 */
#include "model/WindowTitle.h"

#include <algorithm>
#include <vector>

#include "common/Utf8.h"
#include "model/UnicodeText.h"

namespace mosaro {
namespace {

// Length of a " — ", " – " or " - " separator starting at `i`, or 0.
std::size_t separatorAt(std::string_view text, std::size_t i) {
  if (text[i] != ' ') return 0;
  for (const std::string_view dash : {std::string_view("\u2014"), std::string_view("\u2013"), std::string_view("-")}) {
    // Lengths are in bytes: an em dash takes three in UTF-8, so its separator counts 5, while a
    // hyphen's counts 3. The bound on `end` keeps the read of the closing space inside the text.
    const std::size_t end = i + 1 + dash.size();
    if (end < text.size() && text.substr(i + 1, dash.size()) == dash && text[end] == ' ') return dash.size() + 2;
  }
  return 0;
}

std::vector<std::string> pieces(std::string_view title) {
  std::vector<std::string> out;
  std::size_t start = 0;
  const auto take = [&](std::size_t end) {
    std::string piece = unicode::trim(title.substr(start, end - start));
    if (!piece.empty()) out.push_back(std::move(piece));
  };
  for (std::size_t i = 0; i < title.size();) {
    if (const std::size_t length = separatorAt(title, i)) {
      take(i);
      i += length;
      start = i;
    } else {
      ++i;
    }
  }
  take(title.size());
  return out;
}

// A piece made only of digits, white space and "×", "x", ":", ".", "," (a count, a size, a time).
bool isNumberPiece(std::string_view piece) {
  const std::u32string points = unicode::decode(piece);
  return std::all_of(points.begin(), points.end(), [](char32_t c) {
    return (c >= '0' && c <= '9') || unicode::isWhitespace(c) || c == U'\u00D7' || c == 'x' || c == ':' ||
           c == '.' || c == ',';
  });
}

}  // namespace

std::string windowTitlePiece(std::string_view rawTitle, std::string_view appName) {
  const std::string title = text::repairUtf8(rawTitle);
  std::vector<std::string> parts = pieces(title);
  const std::string app = unicode::lower(appName);
  // The last piece goes even if it only contains the name, as "Viewer Pro" does for "viewer". A
  // sole piece is spared here because nothing would be left to choose from.
  if (parts.size() >= 2 && !app.empty() && unicode::lower(parts.back()).find(app) != std::string::npos) {
    parts.pop_back();
  }
  // Elsewhere a piece must equal the name, so a document that merely mentions the application is
  // kept.
  std::erase_if(parts, [&](const std::string& piece) { return unicode::lower(piece) == app || isNumberPiece(piece); });
  if (parts.empty()) return unicode::trim(title);
  return parts.back();
}

}  // namespace mosaro
