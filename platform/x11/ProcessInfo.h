#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Timer.h"

namespace mosaro::platform::x11 {

// A file as the kernel knows it, whatever path leads to it.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What the kernel tells about one process.
struct ProcessFacts {
  int pid = 0;
  std::string name;        // the command name (comm)
  std::string executable;  // the program file, when readable
  // The program file itself; absent when it cannot be looked at (another user's process, a zombie).
  std::optional<FileIdentity> executableFile;
  std::optional<uid_t> owner;  // the user the process runs as
  char state = '?';            // the kernel's state letter: 'R' running, 'S' sleeping, 'Z' zombie...
  std::optional<WallTime> started;

  // Ended, though not reaped yet.
  bool terminated() const { return state == 'Z' || state == 'X' || state == 'x'; }
};

// Reads /proc/<pid> below `procRoot`; nothing when the process does not exist.
std::optional<ProcessFacts> readProcess(int pid, const std::string& procRoot = "/proc");

// The ids of the processes below `procRoot`, in no particular order.
std::vector<int> processIds(const std::string& procRoot = "/proc");

// The identity of the file at `path` (links followed); nothing when it cannot be looked at.
std::optional<FileIdentity> fileIdentity(const std::string& path);

// Seconds after boot at which a process started, from the text of /proc/<pid>/stat and the clock tick
// rate; nothing when the text cannot be read.
std::optional<double> startSecondsAfterBoot(std::string_view statText, long ticksPerSecond);
// The state letter of /proc/<pid>/stat; nothing when the text cannot be read.
std::optional<char> stateLetter(std::string_view statText);

}  // namespace mosaro::platform::x11
