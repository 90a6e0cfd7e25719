#pragma once

#include <string>
#include <string_view>

namespace mosaro::text {

// The parts joined in one string. Use it where a part on the left is a literal: g++ 12 at -O3 warns
// (wrongly) about the insertion inside `"literal" + std::string`.
template <class... Parts>
std::string concat(const Parts&... parts) {
  std::string out;
  out.reserve((std::string_view(parts).size() + ...));
  (out.append(std::string_view(parts)), ...);
  return out;
}

}  // namespace mosaro::text
