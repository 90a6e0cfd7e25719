/*
 * Takes a link apart into decoded words and query parameters, and reads numbers strictly. The text
 * is cut at its separators first and percent-decoded piece by piece afterwards, so an encoded "/"
 * or "&" stays inside its word or value. Malformed links throw, while a missing argument or an
 * unreadable number comes back as an empty optional.
 */
#include "controller/CommandLink.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace mosaro {
namespace {

// -1 marks a character that is no hexadecimal digit; decoded() turns it into an exception.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decoded(std::string_view text, bool plusIsBlank) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+' && plusIsBlank) {
      out += ' ';
    } else if (c != '%') {
      out += c;
    } else {
      // Both digits must lie inside the text: "%4" has size 2, so i + 2 reaches the end and
      // throws, while "%41" has size 3 and passes.
      if (i + 2 >= text.size()) throw std::invalid_argument("a link with a cut percent escape");
      const int high = hexValue(text[i + 1]);
      const int low = hexValue(text[i + 2]);
      if (high < 0 || low < 0) throw std::invalid_argument("a link with a bad percent escape");
      out += static_cast<char>(high * 16 + low);
      i += 2;
    }
  }
  return out;
}

// The parts are views into `text`, which must outlive them. Empty parts are kept, so "a//b" gives
// three; the callers drop them.
std::vector<std::string_view> split(std::string_view text, char at) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(at, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

CommandLink CommandLink::parse(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) throw std::invalid_argument("a link without a scheme");
  std::string_view rest = text.substr(colon + 1);
  if (rest.substr(0, 2) != "//") throw std::invalid_argument("a link without a host");
  rest.remove_prefix(2);
  // The fragment goes before the query is looked for, so a "?" behind the "#" does not start one.
  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  std::string_view query;
  if (const std::size_t mark = rest.find('?'); mark != std::string_view::npos) {
    query = rest.substr(mark + 1);
    rest = rest.substr(0, mark);
  }
  CommandLink link;
  for (const std::string_view part : split(rest, '/')) {
    std::string word = decoded(part, false);
    if (!word.empty()) link.words.push_back(std::move(word));
  }
  if (!query.empty()) {
    for (const std::string_view pair : split(query, '&')) {
      if (pair.empty()) continue;
      // Only the first "=" divides: "a=b=c" gives "a" the value "b=c", and a bare "a" gets an
      // empty value.
      const std::size_t equals = pair.find('=');
      std::string name = decoded(pair.substr(0, equals), true);
      std::string value = equals == std::string_view::npos ? std::string() : decoded(pair.substr(equals + 1), true);
      if (!link.query.contains(name)) link.query.set(std::move(name), std::move(value));
    }
  }
  return link;
}

std::optional<std::string> CommandLink::argument() const {
  if (words.size() < 2) return std::nullopt;
  return words[1];
}

std::string CommandLink::parameter(const std::string& name, const std::string& fallback) const {
  const std::string* value = query.find(name);
  return value ? *value : fallback;
}

std::optional<long long> wholeNumber(std::string_view text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<double> decimalNumber(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  // The fixed format leaves an exponent unread, so "1e5" stops at the "e" and counts as no number.
  // "inf" does parse, hence the isfinite test.
  const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace mosaro
