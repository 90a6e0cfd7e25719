/*
 * Builds a log entry from a UTC stamp, the escaped message and a closing newline. The message is
 * checked first and repaired only when ill-formed, since the escaping pass recognises characters
 * by their lead bytes and relies on whole sequences. That pass goes over the bytes once, appending
 * to the caller's string, so calls share no state.
 */
#include "common/LogLine.h"

#include <ctime>

#include "common/Utf8.h"

namespace mosaro::text {
namespace {

constexpr std::string_view kContinuation = "\n  ";

void appendHex(std::string& out, std::string_view prefix, unsigned char c) {
  static constexpr char digits[] = "0123456789abcdef";
  out += prefix;
  out += digits[c >> 4];
  out += digits[c & 0xF];
}

void escapeByte(std::string& out, unsigned char c) {
  switch (c) {
    case '\t': out += "\\t"; return;
    case '\r': out += "\\r"; return;
    default: appendHex(out, "\\x", c);
  }
}

// Appends valid UTF-8 `message` with its line breaks indented and its control characters escaped.
void appendEscaped(std::string& out, std::string_view message) {
  // Takes off one "\n" or "\r\n" per turn: "a\r\n\n" leaves "a". A final "\r" without "\n" stays
  // and is escaped below.
  while (!message.empty() && message.back() == '\n') {
    message.remove_suffix(1);
    if (!message.empty() && message.back() == '\r') message.remove_suffix(1);
  }
  for (std::size_t i = 0; i < message.size(); ++i) {
    const auto c = static_cast<unsigned char>(message[i]);
    if (c == '\n') {
      out += kContinuation;
    } else if (c == '\r' && i + 1 < message.size() && message[i + 1] == '\n') {
      // A Windows line break is one break.
    } else if (c < 0x20 || c == 0x7F) {
      escapeByte(out, c);
    } else if (c == 0xC2 && i + 1 < message.size() && static_cast<unsigned char>(message[i + 1]) <= 0x9F) {
      // C1 controls (U+0080..U+009F): some terminals take U+009B as the start of a control sequence.
      appendHex(out, "\\u00", static_cast<unsigned char>(message[i + 1]));
      ++i;
    } else if (c == 0xE2 && message.substr(i, 3) == "\xE2\x80\xA8") {
      out += "\\u2028";
      i += 2;
    } else if (c == 0xE2 && message.substr(i, 3) == "\xE2\x80\xA9") {
      out += "\\u2029";
      i += 2;
    } else {
      // Other multi-byte characters pass through byte by byte; their continuation bytes (0x80 to
      // 0xBF) match no test above.
      out += static_cast<char>(c);
    }
  }
}

}  // namespace

std::string logEntry(WallTime time, std::string_view message) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char stamp[40];
  const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S +0000 ", &utc);
  std::string out(stamp, length);
  out.reserve(length + message.size() + 1);
  if (isValidUtf8(message)) {
    appendEscaped(out, message);
  } else {
    appendEscaped(out, repairUtf8(message));
  }
  out += '\n';
  return out;
}

}  // namespace mosaro::text
