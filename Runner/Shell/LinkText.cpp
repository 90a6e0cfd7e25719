/*
 * Takes links apart, decodes their percent escapes and makes outside text fit for the log.
 * splitLink() only cuts the text and leaves escapes alone; decodePercent() is applied afterwards
 * to a single part, so an escaped "/", "?" or "#" cannot move a boundary. linkCommand() joins the
 * two steps, while loggable() and loggableCut() work on any text, link or not.
 */
#include "Shell/LinkText.h"

#include <cstdio>

#include "common/Utf8.h"

namespace mosaro::shell {
namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<LinkParts> splitLink(std::string_view text) {
  const std::size_t colon = text.find(':');
  // Empty text has no colon, so text[0] is not reached for it.
  if (colon == std::string_view::npos || colon == 0 || !isAlpha(text[0])) return std::nullopt;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  LinkParts parts;
  parts.scheme = std::string(text.substr(0, colon));
  std::string_view rest = text.substr(colon + 1);
  // Without "//" the host stays empty and the rest counts as path: "mosaro:layout" has the path
  // "layout".
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t end = std::min(rest.find_first_of("/?#"), rest.size());
    parts.host = std::string(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  // The fragment is cut off before the query is looked for, so a "?" behind the "#" stays in the
  // fragment. "/a?t=5#x?y" gives the path "/a", the query "t=5" and the fragment "x?y".
  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    parts.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
    parts.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  parts.path = std::string(rest);
  return parts;
}

std::optional<std::string> decodePercent(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "+" is kept as it is and does not become a space.
    if (text[i] != '%') {
      bytes.push_back(text[i]);
      continue;
    }
    // An escape needs three characters from i on, so "%4" at the end is refused before text[i + 2]
    // is read.
    if (text.size() - i < 3) return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  // Checked on the whole result, since one character may be spread over several escapes: "%D0%9A"
  // is a single letter.
  if (!mosaro::text::isValidUtf8(bytes)) return std::nullopt;
  return bytes;
}

std::string linkCommand(std::string_view link) {
  const auto parts = splitLink(link);
  if (!parts) return {};
  return parts->host + decodePercent(parts->path).value_or(parts->path);
}

std::string loggable(std::string_view text) {
  // Repaired first, so the checks below meet whole UTF-8 sequences and can tell a character by its
  // lead byte.
  const std::string repaired = mosaro::text::repairUtf8(text);
  std::string out;
  out.reserve(repaired.size());
  for (std::size_t i = 0; i < repaired.size(); ++i) {
    const auto byte = static_cast<unsigned char>(repaired[i]);
    char escape[16];
    if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      out += escape;
    } else if (byte == 0xc2 && i + 1 < repaired.size() && static_cast<unsigned char>(repaired[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(repaired[i + 1]) <= 0x9f) {
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(repaired[i + 1]));
      out += escape;
      i += 1;
    } else if (byte == 0xe2 && i + 2 < repaired.size() && static_cast<unsigned char>(repaired[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(repaired[i + 2]) == 0xa8 ||
                static_cast<unsigned char>(repaired[i + 2]) == 0xa9)) {
      out += static_cast<unsigned char>(repaired[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out.push_back(static_cast<char>(byte));
    }
  }
  return out;
}

// The limit counts bytes before escaping, so the logged text can be longer than it.
std::string loggableCut(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return loggable(text);
  // text[cut] is the first byte left out. While it is a continuation byte the cut would split a
  // character, so it moves back: with a two-byte character at 299 and 300, a limit of 300 cuts at
  // 299.
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return loggable(text.substr(0, cut)) + "\u2026 (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace mosaro::shell
