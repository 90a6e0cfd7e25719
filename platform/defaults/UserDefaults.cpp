#include "platform/defaults/UserDefaults.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>
#include <utility>

#include "common/FileRead.h"
#include "common/HomeFolder.h"
#include "common/OrderedJson.h"

namespace mosaro::defaults {
namespace {

// Another program holds a domain's lock only while it rewrites a small file, and the lock passes from
// program to program in no fixed order: under load a waiter may see others take it before it for
// seconds, each of them changing the domain. A waiter gives up only when the domain has not changed for
// kLockPatience (its holder is stuck), or after kLongestWait in any case: the caller (often the main
// thread) must not wait on for ever.
constexpr std::chrono::milliseconds kLockPatience{3000};
constexpr std::chrono::milliseconds kLongestWait{30000};
constexpr std::chrono::milliseconds kProgressCheck{100};
constexpr int kMaxDepth = 512;

std::string reason(int error) { return std::strerror(error); }

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&&) = delete;
  Descriptor(const Descriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now, so that a failing close is seen.
  int close() { return ::close(std::exchange(fd_, -1)); }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// What a replace of the domain's file changes: a new file takes the place of the old one.
struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t modified = 0;
  off_t size = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const std::string& path) {
  struct stat facts {};
  if (::stat(path.c_str(), &facts) != 0) return {};
  return {true, facts.st_dev, facts.st_ino,
          static_cast<std::int64_t>(facts.st_mtim.tv_sec) * 1'000'000'000 + facts.st_mtim.tv_nsec, facts.st_size};
}

// The lock file of a domain, locked shared or exclusive. The lock ends with the descriptor.
class DomainLock {
 public:
  // Empty, with `error` set, when the lock file cannot be opened or the lock is not had in time.
  // `domainFile` is the file the lock guards: while it keeps changing, its holders make progress.
  static DomainLock take(const std::string& path, const std::string& domainFile, bool exclusive, std::string& error) {
    // A reader never creates the lock file: reading must leave no trace.
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (exclusive ? O_RDWR | O_CREAT : O_RDONLY);
    Descriptor fd(::open(path.c_str(), flags, 0644));
    if (!fd.valid()) {
      error = "could not open " + path + ": " + reason(errno);
      return DomainLock(Descriptor());
    }
    struct stat facts {};
    if (::fstat(fd.get(), &facts) != 0 || !S_ISREG(facts.st_mode)) {
      error = "could not lock " + path + ": not a regular file";
      return DomainLock(Descriptor());
    }
    if (::flock(fd.get(), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return DomainLock(std::move(fd));
    if (errno != EWOULDBLOCK && errno != EINTR) {
      error = "could not lock " + path + ": " + reason(errno);
      return DomainLock(Descriptor());
    }
    return waitForLock(std::move(fd), exclusive ? LOCK_EX : LOCK_SH, path, domainFile, error);
  }

  bool held() const { return fd_.valid(); }

 private:
  explicit DomainLock(Descriptor fd) : fd_(std::move(fd)) {}

  // A blocking flock() on a helper thread, so that the caller can give up while the kernel still hands
  // the lock over in turn (polling with LOCK_NB loses for ever to a program that locks again at once).
  // A lock had after the caller gave up is let go at once.
  static DomainLock waitForLock(Descriptor fd, int operation, const std::string& path, const std::string& domainFile,
                                std::string& error) {
    struct Wait {
      std::mutex mutex;
      std::condition_variable changed;
      int fd = -1;
      bool done = false;
      bool abandoned = false;
      int failure = 0;
    };
    auto wait = std::make_shared<Wait>();
    wait->fd = fd.get();
    try {
      std::thread([wait, operation] {
        int result = 0;
        do {
          result = ::flock(wait->fd, operation);
        } while (result != 0 && errno == EINTR);
        const int failure = result == 0 ? 0 : errno;
        std::lock_guard lock(wait->mutex);
        if (wait->abandoned) {
          ::close(wait->fd);
          return;
        }
        wait->done = true;
        wait->failure = failure;
        wait->changed.notify_one();
      }).detach();
    } catch (const std::system_error& failure) {
      error = "could not lock " + path + ": " + failure.what();
      return DomainLock(Descriptor());
    }
    const auto began = std::chrono::steady_clock::now();
    auto lastChange = began;
    FileStamp seen = stampOf(domainFile);
    std::unique_lock lock(wait->mutex);
    while (!wait->changed.wait_for(lock, kProgressCheck, [&] { return wait->done; })) {
      const auto now = std::chrono::steady_clock::now();
      const FileStamp stamp = stampOf(domainFile);
      // A new file in its place, or one being written (a slow disk may take seconds to flush it).
      if (stamp != seen || ::access((domainFile + ".tmp").c_str(), F_OK) == 0) {
        seen = stamp;
        lastChange = now;
      }
      // A reader needs no lock to read a whole file: it waits only so long.
      const bool stuck = now - (operation == LOCK_EX ? lastChange : began) >= kLockPatience;
      if (!stuck && now - began < kLongestWait) continue;
      wait->abandoned = true;
      static_cast<void>(fd.release());  // the helper closes it
      error = "could not lock " + path + (stuck ? ": another program holds it and changes nothing"
                                                : ": other programs kept it for 30 s");
      return DomainLock(Descriptor());
    }
    if (wait->failure != 0) {
      error = "could not lock " + path + ": " + reason(wait->failure);
      return DomainLock(Descriptor());
    }
    return DomainLock(std::move(fd));
  }

  Descriptor fd_;
};

struct DomainFile {
  Json object = Json::object();
  std::string error;  // set when the file exists but cannot be read
  std::string junk;   // why a file that was read is not a domain: not JSON, or not an object
};

std::mutex noticeMutex;
std::function<void(const std::string&)> noticeSink;

void notice(const std::string& line) {
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard lock(noticeMutex);
    sink = noticeSink;
  }
  if (sink) sink(line);
}

// Moves a domain file that is not a domain to the first free "<file>.broken[-N]"; answers that name.
std::string moveAside(const std::string& path) {
  for (int number = 1; number <= 1000; ++number) {
    std::string target = path + ".broken";
    if (number > 1) {
      target += '-';
      target += std::to_string(number);
    }
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) break;
    struct stat facts {};
    if (::lstat(target.c_str(), &facts) == 0) continue;
    if (::rename(path.c_str(), target.c_str()) == 0) return target;
    break;
  }
  throw DefaultsError("could not move " + path + " aside: " + reason(errno));
}

DomainFile readDomainFile(const std::string& path) {
  DomainFile domain;
  files::FileRead file = files::readFile(path, files::limit::defaultsDomain);
  if (file.status == files::FileRead::Status::refused || file.status == files::FileRead::Status::failed) {
    domain.error = std::move(file.error);
  } else if (file.ok()) {
    try {
      Json parsed = text::parseOrderedJson(file.bytes, kMaxDepth);
      if (parsed.is_object()) {
        domain.object = std::move(parsed);
      } else {
        domain.junk = "not a JSON object";
      }
    } catch (const text::JsonSyntaxError& error) {
      // Not JSON: an empty domain, moved aside by the next change.
      domain.junk = error.what();
    }
  }
  return domain;
}

void requireFinite(const Json& value) {
  if (value.is_number_float() && !std::isfinite(value.get<double>())) {
    throw DefaultsError("a user default cannot hold a number that is not finite");
  }
  if (value.is_structured()) {
    for (const Json& item : value) requireFinite(item);
  }
}

void writeAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throw DefaultsError("could not write " + path + ": " + reason(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Replaces `path` in one step: a reader sees the old content or the new, never a part. The folder is
// flushed by the caller (flushFolder), once the lock is let go.
void replaceFile(const std::string& path, std::string_view bytes) {
  const std::string temporary = path + ".tmp";
  // Whatever a crashed writer left there goes first, so that the new file is surely ours and plain.
  if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) {
    throw DefaultsError("could not replace " + path + ": " + reason(errno));
  }
  try {
    Descriptor out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!out.valid()) throw DefaultsError("could not create " + temporary + ": " + reason(errno));
    writeAll(out.get(), bytes, temporary);
    if (::fsync(out.get()) != 0) throw DefaultsError("could not flush " + temporary + ": " + reason(errno));
    if (out.close() != 0) throw DefaultsError("could not close " + temporary + ": " + reason(errno));
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
      throw DefaultsError("could not replace " + path + ": " + reason(errno));
    }
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
}

void flushFolder(const std::string& folder) {
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
}

}  // namespace

UserDefaults::UserDefaults(std::string folder, std::string problem)
    : folder_(std::move(folder)), problem_(std::move(problem)) {}

UserDefaults::UserDefaults(std::string folder) {
  if (!folder.empty() && folder.front() == '/') {
    folder_ = std::move(folder);
  } else {
    problem_ = "the user defaults folder \"" + folder + "\" is not an absolute path";
  }
}

void UserDefaults::setNoticeSink(std::function<void(const std::string& line)> sink) {
  std::lock_guard lock(noticeMutex);
  noticeSink = std::move(sink);
}

UserDefaults UserDefaults::inHome() {
  files::HomeFolder data = files::dataFolderInHome();
  if (!data.usable()) return UserDefaults({}, std::move(data.problem));
  return UserDefaults(data.path + "/Preferences", {});
}

std::string UserDefaults::fileOf(std::string_view domain) const {
  if (!usable()) return {};
  std::string name = domain.empty() ? std::string("_") : std::string(domain);
  for (char& c : name) {
    const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
    if (!plain) c = '_';
  }
  if (name == "." || name == "..") name = "_";
  return folder_ + "/" + name + ".json";
}

Json UserDefaults::domain(std::string_view domain) const {
  if (!usable()) return Json::object();
  const std::string file = fileOf(domain);
  std::string ignored;
  // Without the lock (no lock file yet, or held too long) the read is still whole: files are replaced
  // in one step.
  const DomainLock lock = DomainLock::take(file + ".lock", file, false, ignored);
  return readDomainFile(file).object;
}

std::optional<Json> UserDefaults::value(std::string_view domain, std::string_view key) const {
  Json object = this->domain(domain);
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return std::move(*it);
}

std::optional<bool> UserDefaults::boolValue(std::string_view domain, std::string_view key) const {
  const auto v = value(domain, key);
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

std::optional<std::int64_t> UserDefaults::integerValue(std::string_view domain, std::string_view key) const {
  const auto v = value(domain, key);
  if (!v) return std::nullopt;
  if (v->is_number_unsigned()) {
    const auto n = v->get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(n);
  }
  if (!v->is_number_integer()) return std::nullopt;
  return v->get<std::int64_t>();
}

std::optional<double> UserDefaults::numberValue(std::string_view domain, std::string_view key) const {
  const auto v = value(domain, key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

std::optional<std::string> UserDefaults::textValue(std::string_view domain, std::string_view key) const {
  auto v = value(domain, key);
  if (!v || !v->is_string()) return std::nullopt;
  return std::move(v->get_ref<std::string&>());
}

std::optional<std::vector<std::string>> UserDefaults::textList(std::string_view domain, std::string_view key) const {
  const auto v = value(domain, key);
  if (!v || !v->is_array()) return std::nullopt;
  std::vector<std::string> list;
  list.reserve(v->size());
  for (const Json& item : *v) {
    if (!item.is_string()) return std::nullopt;
    list.push_back(item.get<std::string>());
  }
  return list;
}

std::optional<std::vector<double>> UserDefaults::numberList(std::string_view domain, std::string_view key) const {
  const auto v = value(domain, key);
  if (!v || !v->is_array()) return std::nullopt;
  std::vector<double> list;
  list.reserve(v->size());
  for (const Json& item : *v) {
    if (!item.is_number()) return std::nullopt;
    list.push_back(item.get<double>());
  }
  return list;
}

void UserDefaults::setValue(std::string_view domain, std::string_view key, const Json& value) {
  requireFinite(value);
  update(domain, [&](Json& object) {
    object[std::string(key)] = value;
    return true;
  });
}

void UserDefaults::removeValue(std::string_view domain, std::string_view key) {
  update(domain, [&](Json& object) {
    const auto it = object.find(key);
    if (it == object.end()) return false;
    object.erase(it);
    return true;
  });
}

void UserDefaults::update(std::string_view domain, const std::function<bool(Json&)>& edit) {
  if (!usable()) throw DefaultsError("user defaults cannot be changed: " + problem_);
  std::error_code failure;
  std::filesystem::create_directories(folder_, failure);
  if (failure) throw DefaultsError("could not create " + folder_ + ": " + failure.message());

  const std::string file = fileOf(domain);
  {
    std::string error;
    const DomainLock lock = DomainLock::take(file + ".lock", file, true, error);
    if (!lock.held()) throw DefaultsError(error);

    // Read again under the lock: another program may have changed another key since our last read.
    DomainFile current = readDomainFile(file);
    if (!current.error.empty()) throw DefaultsError(current.error + "; it is left as it is");
    Json& object = current.object;
    if (!edit(object)) return;
    if (!object.is_object()) throw DefaultsError("could not change " + file + ": a domain must stay an object");
    requireFinite(object);
    const std::string text = object.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    if (text.size() > files::limit::defaultsDomain) {
      throw DefaultsError("could not change " + file + ": the domain would grow past 1 MiB");
    }
    if (!current.junk.empty()) {
      std::string why = current.junk.substr(0, 200);
      for (char& c : why) c = c == '\n' || c == '\r' ? ' ' : c;
      const std::string aside = moveAside(file);
      notice("user defaults " + file + " could not be read (" + why + "): moved to " + aside +
             "; a new file holds the change");
    }
    replaceFile(file, text);
  }
  // The rename is made to last once the lock is let go: the other programs need not wait for the disk.
  flushFolder(folder_);
}

}  // namespace mosaro::defaults
