#include "common/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace mosaro::files {
namespace {

std::string sizeText(std::size_t bytes) {
  constexpr std::size_t mebibyte = std::size_t{1} << 20;
  if (bytes >= mebibyte && bytes % mebibyte == 0) return std::to_string(bytes / mebibyte) + " MiB";
  return std::to_string(bytes) + " bytes";
}

FileRead outcome(FileRead::Status status, const std::string& path, const std::string& reason) {
  FileRead result;
  result.status = status;
  result.error = "could not read " + path + ": " + reason;
  return result;
}

FileRead tooLarge(const std::string& path, std::size_t limit) {
  return outcome(FileRead::Status::refused, path, "larger than " + sizeText(limit));
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

FileRead readFile(const std::string& path, std::size_t limit) {
  // O_NONBLOCK: opening a FIFO without a writer, or a device that waits for a carrier, returns at once.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) {
    const int error = errno;
    if (error == ENOENT) return FileRead{};
    return outcome(FileRead::Status::failed, path, std::strerror(error));
  }
  struct stat facts {};
  if (::fstat(file.get(), &facts) != 0) return outcome(FileRead::Status::failed, path, std::strerror(errno));
  if (!S_ISREG(facts.st_mode)) return outcome(FileRead::Status::refused, path, "not a regular file");
  if (facts.st_size < 0 || static_cast<std::uintmax_t>(facts.st_size) > limit) return tooLarge(path, limit);

  // Files of /proc say 0 bytes and still have content: read to the end, whatever the size said.
  FileRead result;
  result.status = FileRead::Status::read;
  result.bytes.reserve(static_cast<std::size_t>(facts.st_size));
  char buffer[65536];
  for (;;) {
    const std::size_t room = limit - result.bytes.size();
    // One byte past the limit tells a file that grew too large from one that is exactly full.
    const std::size_t wanted = room < sizeof buffer ? room + 1 : sizeof buffer;
    const ssize_t got = ::read(file.get(), buffer, wanted);
    if (got < 0) {
      if (errno == EINTR) continue;
      return outcome(FileRead::Status::failed, path, std::strerror(errno));
    }
    if (got == 0) break;
    if (static_cast<std::size_t>(got) > room) return tooLarge(path, limit);
    result.bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return result;
}

}  // namespace mosaro::files
