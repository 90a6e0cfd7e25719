/*
 * Turns the watchdog's command line into a process id and a path, refusing malformed input with an
 * empty result instead of a guess.
 */
#include "CommandLine.h"

#include <algorithm>
#include <charconv>

namespace mosaro::guard {

std::optional<std::int32_t> parseProcessId(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  // Only one sign was removed, so "--5" fails here, as does a lone "-".
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // Read with the sign so that the most negative value fits.
  std::string signedText(negative ? "-" : "");
  signedText += text;
  std::int32_t value = 0;
  // "-2147483648" is accepted, while "2147483648" is out of range and gives nothing.
  const auto [end, error] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
  if (error != std::errc() || end != signedText.data() + signedText.size()) return std::nullopt;
  return value;
}

std::optional<Arguments> parseArguments(int argc, const char* const* argv) {
  if (argc < 3 || argv == nullptr || argv[1] == nullptr || argv[2] == nullptr) return std::nullopt;
  const auto parent = parseProcessId(argv[1]);
  if (!parent) return std::nullopt;
  return Arguments{*parent, argv[2]};
}

}  // namespace mosaro::guard
