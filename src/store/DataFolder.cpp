/*
 * Turns plain names into paths inside one folder and works on those files with POSIX calls,
 * reporting failures as StoreError. Names go through fileFor(), which throws for an unusable
 * folder or a name that is not plain; holds() tests both itself first and answers false instead. A
 * replacement runs in a fixed order: write a temporary, flush it, close it, rename it, flush the
 * folder, so the old content stays in place until the new is on disk. Setting aside walks a
 * numbered series of names and takes the first free one. No descriptor stays open between calls,
 * so operations meet only through the file system.
 */
#include "store/DataFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "common/FileRead.h"
#include "common/HomeFolder.h"

namespace mosaro {
namespace {

// The error number comes in by value, taken by the caller right after the failed call, because
// building the message could itself change errno.
[[noreturn]] void failWith(const std::string& action, const std::string& path, int error) {
  throw StoreError("could not " + action + " " + path + ": " + std::strerror(error), error);
}

// Owns one descriptor and closes it on every way out, exceptions included. A negative number from
// a failed open is accepted, so callers must test get() first. Copying is off because two owners
// would close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, so that a failing close is seen.
  int close() {
    const int result = ::close(fd_);
    // Forgotten even when the close failed: the destructor would otherwise close the number again,
    // by which time it may belong to another file.
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// Position is kept as a piece index plus an offset, because writev() may stop anywhere. With
// pieces of 5, 0 and 7 bytes and 8 written, the first two are passed, 3 bytes remain, and the next
// round starts at offset 3 of the third.
void writeAll(int fd, std::span<const std::string_view> pieces, const std::string& path) {
  // Many small pieces go out a batch at a time.
  constexpr std::size_t kBatch = 256;
  iovec batch[kBatch];
  std::size_t next = 0;
  std::size_t skip = 0;  // bytes of pieces[next] already written
  while (next < pieces.size()) {
    std::size_t count = 0;
    for (std::size_t i = next; i < pieces.size() && count < kBatch; ++i) {
      const std::string_view piece = pieces[i].substr(i == next ? skip : 0);
      if (piece.empty()) continue;
      batch[count++] = {const_cast<char*>(piece.data()), piece.size()};
    }
    // Only empty pieces are left, so there is nothing more to write.
    if (count == 0) break;
    const ssize_t written = ::writev(fd, batch, static_cast<int>(count));
    if (written < 0) {
      if (errno == EINTR) continue;
      failWith("write", path, errno);
    }
    auto left = static_cast<std::size_t>(written);
    // An empty piece satisfies this even with nothing left to account for, so the index moves past
    // it.
    while (next < pieces.size() && left >= pieces[next].size() - skip) {
      left -= pieces[next].size() - skip;
      skip = 0;
      ++next;
    }
    skip += left;
  }
}

// Enough for every broken file a user will ever collect; past it something is wrong, not worth a loop.
constexpr int kMaxAside = 1000;

// Closes the file itself instead of leaving it to the destructor, since an error may first show at
// close and a destructor would drop it.
void fill(Descriptor& file, const std::string& path, std::span<const std::string_view> pieces, bool flush) {
  writeAll(file.get(), pieces, path);
  if (flush && ::fsync(file.get()) != 0) failWith("flush", path, errno);
  if (file.close() != 0) failWith("close", path, errno);
}

void writeFile(const std::string& path, std::span<const std::string_view> pieces, bool flush) {
  Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (file.get() < 0) failWith("open", path, errno);
  fill(file, path, pieces, flush);
}

void writeFile(const std::string& path, std::string_view bytes, bool flush) {
  writeFile(path, std::span(&bytes, 1), flush);
}

// Writes a file that must not exist yet; false when something lies at `path` already.
bool writeNewFile(const std::string& path, std::string_view bytes) {
  // O_EXCL makes the test for a free name and the creation one step, and a link at that name
  // counts as taken even if it points nowhere.
  Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (file.get() < 0) {
    if (errno == EEXIST) return false;
    failWith("create", path, errno);
  }
  // The file was created here, so removing it on failure destroys nobody else's data, and a
  // half-written copy does not use up a name.
  try {
    fill(file, path, std::span(&bytes, 1), true);
  } catch (...) {
    ::unlink(path.c_str());
    throw;
  }
  return true;
}

// A rename or a new name is an entry of the folder, which flushing the file alone need not put on
// disk.
void flushFolder(const std::string& path) {
  Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) failWith("open", path, errno);
  if (::fsync(folder.get()) != 0) failWith("flush", path, errno);
}

// Renames without replacing what lies at `to`: false when something does.
bool renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  // These two errors mean that the kernel or the file system does not offer the flag; other errors
  // are real failures of the move.
  if (errno != EINVAL && errno != ENOSYS) failWith("move aside", from, errno);
  // A file system that cannot refuse on its own: look first.
  struct stat facts {};
  // lstat() sees a link itself, so one whose target is gone still counts as occupying the name.
  if (::lstat(to.c_str(), &facts) == 0) return false;
  if (::rename(from.c_str(), to.c_str()) != 0) failWith("move aside", from, errno);
  return true;
}

// Where a replace writes: the file itself, or, for a link to a regular file (a settings file the user
// keeps elsewhere), the file it points to, so that the link stays and what it points to gets the change.
std::string replacedPath(const std::string& path) {
  struct stat facts {};
  if (::lstat(path.c_str(), &facts) != 0 || !S_ISLNK(facts.st_mode)) return path;
  std::error_code failed;
  const std::string target = std::filesystem::canonical(path, failed).string();
  // A link that leads nowhere, or to something other than a regular file, yields its own path, so
  // the rename then replaces the link itself.
  if (failed || ::stat(target.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) return path;
  return target;
}

}  // namespace

DataFolder::DataFolder(std::string path, std::string problem) : path_(std::move(path)), problem_(std::move(problem)) {}

DataFolder::DataFolder(std::string path) {
  if (!path.empty() && path.front() == '/') {
    path_ = std::move(path);
  } else {
    // path_ stays empty here, which is what makes usable() false.
    problem_ = "the data folder \"" + path + "\" is not an absolute path";
  }
}

DataFolder DataFolder::inHome() {
  files::HomeFolder folder = files::dataFolderInHome();
  return DataFolder(std::move(folder.path), std::move(folder.problem));
}

bool DataFolder::isPlainName(std::string_view name) {
  // A NUL is refused because c_str() would end the name there, and the system would act on a
  // shorter name than the one checked.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

void DataFolder::requireUsable() const {
  if (!usable()) throw StoreError(problem_);
}

std::string DataFolder::fileFor(std::string_view name) const {
  requireUsable();
  if (!isPlainName(name)) throw StoreError("not a plain file name: \"" + std::string(name) + "\"");
  return path_ + "/" + std::string(name);
}

void DataFolder::create() const {
  requireUsable();
  std::error_code error;
  std::filesystem::create_directories(path_, error);
  if (error) throw StoreError("could not create " + path_ + ": " + error.message(), error.value());
  if (!std::filesystem::is_directory(path_, error)) throw StoreError("could not create " + path_ + ": not a folder");
}

std::optional<std::string> DataFolder::read(std::string_view name) const {
  files::FileRead file = files::readFile(fileFor(name), files::limit::dataFile);
  switch (file.status) {
    case files::FileRead::Status::read: return std::move(file.bytes);
    case files::FileRead::Status::missing: return std::nullopt;
    // Only a missing file answers nothing; all other statuses throw, so a caller cannot mistake an
    // unreadable file for an absent one.
    default: throw StoreError(file.error);
  }
}

void DataFolder::replace(std::string_view name, std::string_view bytes) const { replace(name, bytes, {}); }

void DataFolder::replace(std::string_view name, std::string_view bytes,
                         const std::function<void()>& beforeRename) const {
  replace(name, std::span(&bytes, 1), beforeRename);
}

void DataFolder::replace(std::string_view name, std::span<const std::string_view> pieces,
                         const std::function<void()>& beforeRename) const {
  create();
  const std::string path = replacedPath(fileFor(name));
  // The temporary lies beside the resolved target, keeping the rename within one folder even when
  // a link leads elsewhere. The name is fixed, so two replaces of one file must not overlap.
  const std::string temporary = path + ".tmp";
  try {
    writeFile(temporary, pieces, true);
    // The last point at which the caller can call off the replacement by throwing.
    if (beforeRename) beforeRename();
    if (::rename(temporary.c_str(), path.c_str()) != 0) failWith("replace", path, errno);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  // The folder flushed is the target's own, which differs from path_ for a link. A failure here is
  // thrown with the new content already in place.
  flushFolder(std::filesystem::path(path).parent_path().string());
}

bool DataFolder::holds(std::string_view name, std::string_view bytes) const {
  return holds(name, std::span(&bytes, 1));
}

bool DataFolder::holds(std::string_view name, std::span<const std::string_view> pieces) const {
  if (!usable() || !isPlainName(name)) return false;
  const std::string path = fileFor(name);
  // O_NONBLOCK keeps the open from waiting on a FIFO for a writer; the check below then turns it
  // away.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return false;
  struct stat facts {};
  if (::fstat(file.get(), &facts) != 0 || !S_ISREG(facts.st_mode)) return false;
  std::uint64_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  // Sizes are compared first, so a file of another length is never read.
  if (static_cast<std::uint64_t>(facts.st_size) != size) return false;
  char chunk[1 << 16];
  std::size_t next = 0;  // the piece the file's next byte must match, and how far into it
  std::size_t into = 0;
  for (;;) {
    const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    std::string_view read(chunk, static_cast<std::size_t>(got));
    if (read.empty()) {
      while (next < pieces.size() && into == pieces[next].size()) ++next, into = 0;
      return next == pieces.size();
    }
    while (!read.empty()) {
      if (next == pieces.size()) return false;  // the file grew meanwhile
      // Compares the shorter of what remains of the piece and of the chunk. For pieces "ab" and
      // "cde" against a chunk "abcd", "ab" matches, then "cd", leaving the offset at 2 for the
      // next chunk.
      const std::string_view expected = pieces[next].substr(into, read.size());
      if (read.substr(0, expected.size()) != expected) return false;
      read.remove_prefix(expected.size());
      into += expected.size();
      if (into == pieces[next].size()) ++next, into = 0;
    }
  }
}

void DataFolder::write(std::string_view name, std::string_view bytes) const {
  // Resolved before create(), so a refused name does not leave a new folder behind.
  const std::string path = fileFor(name);
  create();
  writeFile(path, bytes, false);
}

void DataFolder::remove(std::string_view name) const {
  const std::string path = fileFor(name);
  // A file already gone counts as deleted.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) failWith("delete", path, errno);
}

void DataFolder::rename(std::string_view from, std::string_view to) const {
  const std::string source = fileFor(from);
  const std::string target = fileFor(to);
  if (::rename(source.c_str(), target.c_str()) != 0) failWith("rename", source, errno);
}

DataFolder::Kind DataFolder::kindOf(std::string_view name) const {
  const std::string path = fileFor(name);
  struct stat facts {};
  if (::lstat(path.c_str(), &facts) != 0) {
    if (errno == ENOENT) return Kind::missing;
    failWith("look at", path, errno);
  }
  if (S_ISREG(facts.st_mode)) return Kind::regular;
  if (S_ISDIR(facts.st_mode)) return Kind::folder;
  if (S_ISLNK(facts.st_mode)) return Kind::link;
  return Kind::other;
}

std::string DataFolder::asideName(std::string_view name, int number) {
  std::string out = std::string(name) + ".broken";
  if (number > 1) {
    out += '-';
    out += std::to_string(number);
  }
  return out;
}

int DataFolder::moveAside(std::string_view name, int from) const {
  const std::string source = fileFor(name);
  // Numbers below 1 are raised to 1, since asideName() gives them all the same name.
  for (int number = std::max(from, 1); number <= kMaxAside; ++number) {
    if (renameNoReplace(source, fileFor(asideName(name, number)))) {
      flushFolder(path_);
      return number;
    }
  }
  throw StoreError("could not move " + source + " aside: " + std::to_string(kMaxAside) + " broken copies are there already");
}

int DataFolder::writeAside(std::string_view name, std::string_view bytes) const {
  // Called only for its checks: a bad name throws before the folder is created.
  fileFor(name);
  create();
  for (int number = 1; number <= kMaxAside; ++number) {
    // An earlier run kept the same bytes already: another copy at every start would only pile up.
    if (holds(asideName(name, number), bytes)) return number;
    // A taken name moves on to the next number. If ".broken" holds other bytes and ".broken-2"
    // these, the answer is 2 and nothing is written.
    if (!writeNewFile(fileFor(asideName(name, number)), bytes)) continue;
    flushFolder(path_);
    return number;
  }
  throw StoreError("could not write beside " + fileFor(name) + ": " + std::to_string(kMaxAside) + " broken copies are there already");
}

}  // namespace mosaro
