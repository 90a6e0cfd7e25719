#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/LogFile.h"
#include "common/Timer.h"

namespace mosaro::host {

// Appends one line, the UTC time and the message, to native.log in the data folder. Any thread; never
// throws and never reports a failure.
void debugLog(std::string_view message) noexcept;

// The host's log file. One lock serialises the threads of this process and each line goes to the file
// in one append, so lines of the watchdog appending to the same file never mix with ours. The file is
// started again only when it is over the size limit or missing, never because one open failed.
class NativeLog {
 public:
  // A file larger than this is replaced by one holding only the new line.
  static constexpr std::uint64_t kSizeLimit = files::kLogSizeLimit;

  static NativeLog& shared();

  void append(std::string_view message) noexcept;

  // The data folder: $HOME/Library/Application Support/Mosaro, unless a folder was set for tests; empty
  // when there is no home, and then nothing is written.
  std::string folder() const;
  std::string path() const;
  void useFolder(std::optional<std::string> folder);

  // "2024-05-01 13:04:05 +0000 message\n"; a line break in the message continues the entry indented.
  static std::string line(WallTime time, std::string_view message);

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> folder_;
};

// The data folder of the program: "Library/Application Support/Mosaro" in the user's home folder; empty
// without a home.
std::string dataFolder();

}  // namespace mosaro::host
