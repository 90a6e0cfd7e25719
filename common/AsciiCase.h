#pragma once

#include <string>
#include <string_view>

namespace mosaro::text {

// `text` with the ASCII letters A-Z lowered and every other byte kept. The C library's tolower follows
// the process locale, which Qt takes from the environment: in a Turkish one 'I' stays 'I' (its lower
// case is the dotless ı), so identifiers compared without case must not use it.
inline std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace mosaro::text
