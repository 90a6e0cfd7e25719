/*
 * Reads this process's resident memory and its peak from the kernel's status text. One line
 * scanner serves both values, and the result is empty unless both can be read.
 */
#include "platform/ProcessMemory.h"

#include <charconv>

#include "common/FileRead.h"

namespace mosaro::platform {
namespace {

// The value of a "Name:   1234 kB" line in bytes.
std::optional<std::uint64_t> kilobytes(std::string_view status, std::string_view name) {
  std::size_t at = 0;
  while (at < status.size()) {
    std::size_t end = status.find('\n', at);
    if (end == std::string_view::npos) end = status.size();
    std::string_view line = status.substr(at, end - at);
    at = end + 1;
    // The colon must follow at once, so a longer name that merely begins with `name` is passed
    // over.
    if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ':') continue;
    line.remove_prefix(name.size() + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    std::uint64_t value = 0;
    // Parsing stops at the first non-digit, leaving the unit unread: "1234 kB" gives 1234,
    // returned as 1263616 bytes.
    auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (ec != std::errc{} || ptr == line.data()) return std::nullopt;
    // Checked before multiplying, as the product would wrap round.
    if (value > UINT64_MAX / 1024) return std::nullopt;
    return value * 1024;
  }
  return std::nullopt;
}

}  // namespace

std::optional<MemoryFootprint> parseProcessStatus(std::string_view status) {
  auto current = kilobytes(status, "VmRSS");
  auto peak = kilobytes(status, "VmHWM");
  if (!current || !peak) return std::nullopt;
  // Keeps the peak from ever being below the current value, whatever the text says.
  return MemoryFootprint{*current, std::max(*peak, *current)};
}

std::optional<MemoryFootprint> readProcessMemory() {
  const files::FileRead file = files::readFile("/proc/self/status", files::limit::systemFile);
  if (!file.ok()) return std::nullopt;
  return parseProcessStatus(file.bytes);
}

}  // namespace mosaro::platform
