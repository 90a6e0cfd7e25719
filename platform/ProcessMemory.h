#pragma once

#include <optional>
#include <string_view>

#include "platform/SystemFacts.h"

namespace mosaro::platform {

// This process's resident memory now and at its peak, from the kernel; nothing when unreadable.
std::optional<MemoryFootprint> readProcessMemory();

// The same from the text of a /proc/<pid>/status file (its VmRSS and VmHWM lines).
std::optional<MemoryFootprint> parseProcessStatus(std::string_view status);

}  // namespace mosaro::platform
