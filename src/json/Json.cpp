#include "json/Json.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <nlohmann/json.hpp>

#include "common/OrderedJson.h"
#include "common/Utf8.h"

namespace mosaro::json {
namespace {

// One step of the path to a value: a member's key or an array index.
struct Step {
  bool index;
  std::string text;
};

// True when `value` holds a NaN or an infinity; `steps` then lead to it, innermost first. Nothing is
// built on the way down, so that checking a large clean value makes no strings.
bool findNonFinite(const Json& value, std::vector<Step>& steps) {
  if (value.is_number_float()) return !std::isfinite(value.get<double>());
  if (value.is_object()) {
    for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
      if (findNonFinite(member, steps)) {
        steps.push_back({false, key});
        return true;
      }
    }
  } else if (value.is_array()) {
    std::size_t index = 0;
    for (const auto& item : value) {
      if (findNonFinite(item, steps)) {
        steps.push_back({true, std::to_string(index)});
        return true;
      }
      ++index;
    }
  }
  return false;
}

std::string_view withoutBom(std::string_view text) {
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

}  // namespace

DecodeError::DecodeError(std::string path, std::string message)
    : std::runtime_error(path.empty() ? message : path + ": " + message),
      path_(std::move(path)),
      message_(std::move(message)) {}

Json parse(std::string_view text, int maxDepth) {
  text = withoutBom(text);
  // Ill-formed bytes can only stand inside strings in otherwise valid JSON; repair them up front.
  std::string repaired;
  if (!text::isValidUtf8(text)) {
    repaired = text::repairUtf8(text);
    text = repaired;
  }
  try {
    return text::parseOrderedJson(text, maxDepth);
  } catch (const text::JsonSyntaxError& error) {
    throw DecodeError("", error.tooDeep() ? std::string(error.what()) : std::string("not valid JSON: ") + error.what());
  }
}

std::optional<Json> tryParse(std::string_view text, int maxDepth) {
  try {
    return parse(text, maxDepth);
  } catch (const DecodeError&) {
    return std::nullopt;
  }
}

namespace {

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Finds where the members of a top-level object lie without building any value; parse() then reads
// each piece on its own and judges it.
class MemberScanner {
 public:
  explicit MemberScanner(std::string_view text) : text_(text) {}

  void skipSpace() {
    while (at_ < text_.size() && isJsonSpace(text_[at_])) ++at_;
  }
  bool atEnd() const { return at_ >= text_.size(); }
  // Takes `c` when it comes next, after white space.
  bool take(char c) {
    skipSpace();
    if (atEnd() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  // The text of a string from its opening quote to its closing one, both included.
  std::string_view string() {
    skipSpace();
    const std::size_t from = at_;
    if (atEnd() || text_[at_] != '"') fail();
    skipString();
    return text_.substr(from, at_ - from);
  }
  // The text of one value: a whole array or object, a string, or the characters of a literal.
  std::string_view value() {
    skipSpace();
    const std::size_t from = at_;
    if (atEnd()) fail();
    const char first = text_[at_];
    if (first == '"') {
      skipString();
    } else if (first == '{' || first == '[') {
      std::size_t depth = 0;
      while (!atEnd()) {
        const char c = text_[at_];
        if (c == '"') {
          skipString();
          continue;
        }
        ++at_;
        if (c == '{' || c == '[') {
          ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
          return text_.substr(from, at_ - from);
        }
      }
      fail();
    } else {
      while (!atEnd() && !isJsonSpace(text_[at_]) && text_[at_] != ',' && text_[at_] != '}') ++at_;
    }
    return text_.substr(from, at_ - from);
  }
  [[noreturn]] void fail() const {
    throw DecodeError("", "not valid JSON: unexpected text at byte " + std::to_string(at_ + 1));
  }

 private:
  void skipString() {
    ++at_;  // the opening quote
    while (!atEnd()) {
      const char c = text_[at_++];
      if (c == '\\') {
        ++at_;
      } else if (c == '"') {
        return;
      }
    }
    fail();
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// A member's name from its quoted text. Most names need no unescaping or repair: those are taken as
// they stand instead of going through a whole parse.
std::string memberName(std::string_view quoted) {
  const std::string_view inner = quoted.substr(1, quoted.size() - 2);
  const bool plain = std::none_of(inner.begin(), inner.end(), [](char c) {
    return c == '\\' || c == '"' || static_cast<unsigned char>(c) < 0x20;
  });
  if (plain && text::isValidUtf8(inner)) return std::string(inner);
  return parse(quoted, 1).get<std::string>();
}

}  // namespace

void parseMembers(std::string_view text, const std::function<void(std::string key, Json value)>& take,
                  int maxDepth) {
  text = withoutBom(text);
  MemberScanner scan(text);
  if (!scan.take('{')) {
    // Not an object: parse() names what is wrong, or it is valid JSON of another type.
    parse(text, maxDepth);
    throw DecodeError("", "expected an object");
  }
  if (maxDepth < 1) throw DecodeError("", "nested deeper than " + std::to_string(maxDepth) + " levels");
  if (!scan.take('}')) {
    do {
      std::string key = memberName(scan.string());
      if (!scan.take(':')) scan.fail();
      Json value = parse(scan.value(), maxDepth - 1);
      take(std::move(key), std::move(value));
    } while (scan.take(','));
    if (!scan.take('}')) scan.fail();
  }
  scan.skipSpace();
  if (!scan.atEnd()) scan.fail();
}

std::string dumpIndented(const Json& value) {
  checkFinite(value);
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::string dumpCompact(const Json& value) {
  checkFinite(value);
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json jd(double value) {
  if (!std::isfinite(value)) throw EncodeError("not a finite number");
  return Json(value);
}

void checkFinite(const Json& value) {
  std::vector<Step> steps;
  if (!findNonFinite(value, steps)) return;
  std::string path;
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    path = step->index ? path + "[" + step->text + "]" : path.empty() ? step->text : path + "." + step->text;
  }
  throw EncodeError((path.empty() ? std::string("value") : path) + ": not a finite number");
}

void addNewMember(Json& object, std::string key, Json value) {
  if (object.is_null()) object = Json::object();
  Json::object_t::Container& members = object.get_ref<Json::object_t&>();
  members.emplace_back(std::move(key), std::move(value));
}

}  // namespace mosaro::json
