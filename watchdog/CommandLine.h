#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mosaro::guard {

inline constexpr std::string_view kUsage = "usage: MosaroGuard <pid> <app path>\n";

// What the main program tells its watchdog on the command line: `MosaroGuard <pid> <app path>`.
struct Arguments {
  std::int32_t parent = 0;  // the main program's process id; 0 and negative values are taken as they are
  std::string appPath;      // the main program's bundle (install folder); not looked at here
};

// The arguments after the program's own path; further arguments are ignored. Nothing when fewer than two
// follow or the first is not a decimal integer of 32 bits ("+" or "-", then digits, nothing else).
std::optional<Arguments> parseArguments(int argc, const char* const* argv);

// A decimal, signed 32-bit integer with an optional sign and nothing else.
std::optional<std::int32_t> parseProcessId(std::string_view text);

}  // namespace mosaro::guard
