#pragma once

#include <cstddef>
#include <string>

namespace mosaro::files {

// The largest file of each kind that is read; anything larger is refused, never loaded.
namespace limit {
inline constexpr std::size_t defaultsDomain = std::size_t{1} << 20;  // one user-defaults domain
inline constexpr std::size_t dataFile = std::size_t{32} << 20;       // config.json and the other data files
inline constexpr std::size_t desktopEntry = std::size_t{1} << 20;    // .desktop files, index.theme
inline constexpr std::size_t iconImage = std::size_t{8} << 20;       // an icon picture
inline constexpr std::size_t systemFile = std::size_t{1} << 20;      // /proc files
}  // namespace limit

// The outcome of readFile(): the bytes when `status` is `read`, else the reason in `error`.
struct FileRead {
  enum class Status {
    read,
    missing,  // there is no such file
    refused,  // not a regular file, or larger than the limit; the file is left as it is
    failed,   // the system refused to open or read it
  };

  Status status = Status::missing;
  std::string bytes;
  std::string error;  // "could not read <path>: <reason>"; empty when read or missing

  bool ok() const { return status == Status::read; }
};

// Reads the whole regular file at `path`, at most `limit` bytes. Never blocks: the file is opened
// without waiting (a named pipe or a device opens at once) and only a regular file is read, so a link
// to /dev/zero, a FIFO or a folder is refused rather than hanging or exhausting memory. A file that
// grows past the limit while it is read is refused too. Any thread; never throws for the file's sake.
FileRead readFile(const std::string& path, std::size_t limit);

}  // namespace mosaro::files
