#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/Timer.h"

namespace mosaro::platform::x11 {

// What the kernel tells about one process.
struct ProcessFacts {
  int pid = 0;
  std::string name;        // the command name (comm)
  std::string executable;  // the program file, when readable
  std::optional<WallTime> started;
};

// Reads /proc/<pid> below `procRoot`; nothing when the process does not exist.
std::optional<ProcessFacts> readProcess(int pid, const std::string& procRoot = "/proc");

// Seconds after boot at which a process started, from the text of /proc/<pid>/stat and the clock tick
// rate; nothing when the text cannot be read.
std::optional<double> startSecondsAfterBoot(std::string_view statText, long ticksPerSecond);

}  // namespace mosaro::platform::x11
