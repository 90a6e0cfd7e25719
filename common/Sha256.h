#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mosaro::text {

// SHA-256 of `bytes`. For names and identifiers made from other data (display identities, the instance
// socket), so that computing one loads no cryptography library; the link signatures use OpenSSL.
std::array<std::uint8_t, 32> sha256(std::string_view bytes);
// The same digest in lower-case hexadecimal.
std::string sha256Hex(std::string_view bytes);

}  // namespace mosaro::text
