#pragma once

#include <optional>
#include <string>
#include <string_view>

// Links as they come from outside, taken apart exactly as written: no case folding, no host encoding,
// no path normalising, so that what was signed is what gets checked.
namespace mosaro::shell {

struct LinkParts {
  std::string scheme;
  std::string host;                     // empty when the link has none
  std::string path;                     // with its escapes as written
  std::optional<std::string> query;     // after "?", without it
  std::optional<std::string> fragment;  // after "#", without it
};

// The scheme runs to the first ":" (letters, digits, "+", "-", "." after a first letter); with "//"
// after it the host runs to the first "/", "?" or "#"; the path runs to "?" or "#", the query to "#".
// Nothing when the text has no scheme.
std::optional<LinkParts> splitLink(std::string_view text);

// The bytes the percent escapes stand for; nothing when an escape is cut short or not hexadecimal, or
// the result is not valid UTF-8.
std::optional<std::string> decodePercent(std::string_view text);

// The link's command: its host followed by its path, escapes decoded (kept as written when they do not
// decode); empty for text that is not a link.
std::string linkCommand(std::string_view link);

// Outside text made fit for one log line: ill-formed UTF-8 repaired and every control character (C0,
// DEL, C1, line and paragraph separators) written as an escape such as "\n" or "\x1b".
std::string loggable(std::string_view text);
// loggable() of at most the first `limit` bytes of `text` (cut between characters), followed by
// "… (<n> bytes)" when it was cut: a few long links cannot fill the log.
std::string loggableCut(std::string_view text, std::size_t limit = 300);

}  // namespace mosaro::shell
