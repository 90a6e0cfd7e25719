#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mosaro::json {

// Every JSON value of the library: objects keep their members in insertion order.
using Json = nlohmann::ordered_json;

// A value that cannot be decoded. what() reads "path: message", or only the message at the top.
class DecodeError : public std::runtime_error {
 public:
  DecodeError(std::string path, std::string message);
  const std::string& path() const { return path_; }
  const std::string& message() const { return message_; }

 private:
  std::string path_;
  std::string message_;
};

// A value that must never be written, such as a non-finite number.
class EncodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Deepest nesting of arrays and objects that parse() accepts; deeper text is refused before any
// recursive code sees it.
inline constexpr int kMaxDepth = 512;

// Parses `text` (a UTF-8 byte order mark is skipped); throws DecodeError on text that is not JSON or
// nests deeper than `maxDepth`. Invalid UTF-8 inside strings is repaired to U+FFFD.
Json parse(std::string_view text, int maxDepth = kMaxDepth);
// As parse(), but answers nothing instead of throwing.
std::optional<Json> tryParse(std::string_view text, int maxDepth = kMaxDepth);
// Reads `text`, which must hold one JSON object, and hands each member to `take` in order as soon as it
// is read, so that a large object never stands whole in memory (a key met again is handed on again).
// Takes the same texts as parse() and throws DecodeError on the others; members already handed on
// stay handed on.
void parseMembers(std::string_view text, const std::function<void(std::string key, Json value)>& take,
                  int maxDepth = kMaxDepth);

// Two-space indented form without a trailing newline. Non-ASCII characters are written as they are;
// only the quote, the backslash and control characters are escaped. Throws EncodeError when the value
// holds a non-finite number.
std::string dumpIndented(const Json& value);
// The same rules on one line with no spaces.
std::string dumpCompact(const Json& value);

// A floating-point JSON number: always written with a fraction or an exponent (8.0, never 8). Throws
// EncodeError for NaN and infinities.
Json jd(double value);

// Adds a member at the end of `object` (null becomes an empty object first) in constant time, where
// `object[key] = value` looks through every member first. Only for a key the object surely does not
// hold yet, such as the keys of one OrderedMap written in turn.
void addNewMember(Json& object, std::string key, Json value);

// Throws EncodeError naming the path of the first non-finite number in `value`.
void checkFinite(const Json& value);

}  // namespace mosaro::json
