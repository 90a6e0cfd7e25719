#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/OrderedMap.h"

namespace mosaro {

// A mosaro:// link taken apart: the words (the host, then every path segment, percent-decoded, empty ones
// dropped) and the query parameters (percent-decoded, "+" as a blank; the first of a repeated name counts).
struct CommandLink {
  std::vector<std::string> words;
  OrderedMap<std::string> query;

  // Throws std::invalid_argument for a text that is no link: no scheme, no "//" after it, or a "%" not
  // followed by two hexadecimal digits.
  static CommandLink parse(std::string_view text);

  // The command: the first word, or "" without words.
  std::string command() const { return words.empty() ? std::string() : words.front(); }
  // The second word, when there is one.
  std::optional<std::string> argument() const;
  // A parameter, or `fallback` when the link has none of that name.
  std::string parameter(const std::string& name, const std::string& fallback = "") const;
};

// The whole text as a whole number, or none ("36abc", "", " 3" and "3.0" are none).
std::optional<long long> wholeNumber(std::string_view text);
// The whole text as a finite decimal number, or none.
std::optional<double> decimalNumber(std::string_view text);

}  // namespace mosaro
