#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mosaro::files {

// A log file larger than this is started again.
inline constexpr std::uint64_t kLogSizeLimit = 262143;

enum class MissingLog {
  create,  // a missing file is made (mode 0644); the folder must exist
  drop,    // a missing file stays missing and the entry is dropped
};

// Appends one whole entry to the log at `path` in one write with O_APPEND, so that the entries of
// several processes writing the same file never mix. A file already over kLogSizeLimit is replaced in one
// step by one that holds only this entry. Anything but a regular file is left alone, and a named pipe in
// its place never blocks the caller. The file is never held open. False when nothing was written; never
// throws.
bool appendLogEntry(const std::string& path, std::string_view entry, MissingLog missing) noexcept;

}  // namespace mosaro::files
