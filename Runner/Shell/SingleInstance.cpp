#include "Shell/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include "Shell/LinkText.h"
#include "common/Sha256.h"

namespace mosaro::shell {
namespace {

constexpr int kBacklog = 16;
constexpr int kSendSeconds = 2;
constexpr int kAnswerSeconds = 5;
// Asking where an instance runs is worth no long wait: a busy one is asked again by the hand-over itself.
constexpr int kAskSeconds = 1;

bool fitsSocket(const std::string& path) { return path.size() < sizeof(sockaddr_un{}.sun_path); }

sockaddr_un socketAddress(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// The "mosaro-<uid>" folder in the temporary folder, when it is this user's and nobody else's.
std::optional<std::string> privateTempFolder(std::string& error) {
  std::error_code failed;
  std::string temp = std::filesystem::temp_directory_path(failed).string();
  if (failed || temp.empty()) temp = "/tmp";
  const std::string folder = temp + "/mosaro-" + std::to_string(::getuid());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "cannot make " + folder + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
      (info.st_mode & 0777) != 0700) {
    error = folder + " is not a folder of this user's alone";
    return std::nullopt;
  }
  return folder;
}

bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The socket's name: the data folder's own, so no two data folders share one. The folder is named by
// its path with links resolved (as far as it exists): a home reached through a link is the same home.
std::string socketName(const std::string& dataFolder) {
  std::error_code failed;
  std::string resolved = std::filesystem::weakly_canonical(dataFolder, failed).string();
  if (failed || resolved.empty()) resolved = dataFolder;
  return "mosaro-" + text::sha256Hex(resolved).substr(0, 16);
}

// A runtime folder the socket can be made in: an existing folder of this user's that it may write to.
bool usableRuntimeFolder(const char* runtime) {
  if (runtime == nullptr || runtime[0] != '/') return false;
  struct stat info {};
  return ::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
         ::access(runtime, W_OK | X_OK) == 0;
}

// Where the listening instance notes its socket, for starts whose environment puts theirs elsewhere.
std::string recordPath(const std::string& dataFolder) { return dataFolder + "/instance-socket"; }

// The socket the data folder names, when that is not this start's own place.
std::optional<std::string> recordedSocket(const std::string& dataFolder, const std::optional<InstancePlace>& place) {
  if (dataFolder.empty()) return std::nullopt;  // no home: nothing is read or written under "/"
  std::ifstream in(recordPath(dataFolder));
  std::string socket;
  if (!std::getline(in, socket) || socket.empty() || socket.front() != '/') return std::nullopt;
  // A note copied in from another data folder names that folder's instance, not this one's.
  if (std::filesystem::path(socket).filename() != socketName(dataFolder)) return std::nullopt;
  if (place && socket == place->socket) return std::nullopt;
  return socket;
}

// Hands `message` to the instance the data folder names, when that is not the socket already tried.
bool handOverToRecorded(const std::string& dataFolder, const std::optional<InstancePlace>& place,
                        const std::string& message, std::string* display = nullptr) {
  const auto socket = recordedSocket(dataFolder, place);
  return socket && handOver(*socket, message, display);
}

// Whether an instance, at this start's place or at the recorded one, turned `message` away.
bool turnedAwayAnywhere(const std::string& dataFolder, const std::optional<InstancePlace>& place,
                        const std::string& message) {
  if (message.size() <= kMaxHandOver) return false;
  if (place && turnsAway(place->socket, message)) return true;
  const auto recorded = recordedSocket(dataFolder, place);
  return recorded && turnsAway(*recorded, message);
}

std::string tooLong(const std::string& message) {
  return "the running Mosaro turned this start away: what it was to hand over has " + std::to_string(message.size()) +
         " bytes, more than the " + std::to_string(kMaxHandOver / 1024) + " KiB it takes";
}

void recordSocket(const std::string& dataFolder, const std::string& socket) {
  if (dataFolder.empty()) return;
  // A first start comes here before anything else has made the data folder.
  std::error_code ignored;
  std::filesystem::create_directories(dataFolder, ignored);
  const std::string path = recordPath(dataFolder);
  const std::string temporary = path + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  const std::string line = socket + "\n";
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) ::unlink(temporary.c_str());
}

}  // namespace

std::optional<InstancePlace> instancePlace(const std::string& dataFolder, std::string& error) {
  const std::string name = "/" + socketName(dataFolder);
  // A runtime folder that is missing, not this user's or too deep for a socket path gives way to the
  // temporary folder: a start there would run alone, beside an instance that runs already.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); usableRuntimeFolder(runtime)) {
    const std::string socket = runtime + name;
    if (fitsSocket(socket + ".lock")) return InstancePlace{socket, socket + ".lock"};
  }
  const auto temp = privateTempFolder(error);
  if (!temp) return std::nullopt;
  const std::string socket = *temp + name;
  if (fitsSocket(socket + ".lock")) return InstancePlace{socket, socket + ".lock"};
  error = "the socket path " + socket + " is too long";
  return std::nullopt;
}

std::vector<std::string> linkArguments(int argc, char** argv) {
  std::vector<std::string> links;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i] ? argv[i] : "";
    if (splitLink(argument)) links.push_back(argument);
  }
  return links;
}

std::string handOverMessage(const std::vector<std::string>& links) {
  if (links.empty()) return "reopen\n";
  std::string message;
  for (const std::string& link : links) {
    // A line end inside a link would make two lines of it.
    for (char c : link) message.push_back(c == '\n' || c == '\r' ? ' ' : c);
    message.push_back('\n');
  }
  return message;
}

namespace {

// A connection to the instance listening at `socket`, when one of this user's listens there; -1 otherwise.
int connectToOwn(const std::string& socket) {
  if (!fitsSocket(socket)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const sockaddr_un address = socketAddress(socket);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid()) return fd;
  }
  ::close(fd);
  return -1;
}

// handOver() with `seconds` of patience for the answer.
bool handOverWithin(const std::string& socket, const std::string& message, std::string* display, int seconds) {
  if (display) display->clear();
  const int fd = connectToOwn(socket);
  if (fd < 0) return false;
  const timeval limit{kSendSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  bool sent = writeAll(fd, message);
  ::shutdown(fd, SHUT_WR);
  if (sent) {
    const timeval patience{seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    char answer = 0;
    ssize_t got = 0;
    do {
      got = ::recv(fd, &answer, 1, 0);
    } while (got < 0 && errno == EINTR);
    // Closed unanswered: not taken. No answer in time: a busy instance that will take it.
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) sent = false;
    if (got == 1 && answer != kHandOverTaken) sent = false;
    // What follows the answer, up to the instance's close, names its display.
    if (got == 1 && sent && display) {
      char buffer[kMaxDisplayName + 1];
      std::string said;
      for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        said.append(buffer, static_cast<std::size_t>(n));
        if (said.size() > kMaxDisplayName) break;
      }
      if (said.size() <= kMaxDisplayName) *display = displayServer(said);
    }
  }
  ::close(fd);
  return sent;
}

}  // namespace

bool handOver(const std::string& socket, const std::string& message, std::string* display) {
  return handOverWithin(socket, message, display, kAnswerSeconds);
}

std::string displayServer(const std::string& display) {
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return display;
  const std::size_t dot = display.find('.', colon);
  return dot == std::string::npos ? display : display.substr(0, dot);
}

std::string noteOnOtherDisplay(const std::string& instanceDisplay, const std::string& ownDisplay) {
  const std::string instance = displayServer(instanceDisplay);
  const std::string own = displayServer(ownDisplay);
  if (instance.empty() || own.empty() || instance == own) return {};
  return "carried out by the Mosaro that runs on display " + instance + ", not on " + own;
}

std::optional<std::string> runningInstanceDisplay(const std::string& dataFolder) {
  std::string error;
  const auto place = instancePlace(dataFolder, error);
  std::string display;
  // An empty hand-over asks nothing of the instance.
  if (place && handOverWithin(place->socket, "", &display, kAskSeconds)) return display;
  if (const auto recorded = recordedSocket(dataFolder, place);
      recorded && handOverWithin(*recorded, "", &display, kAskSeconds)) {
    return display;
  }
  return std::nullopt;
}

std::string refusalOnOtherDisplay(const std::string& dataFolder, const std::string& ownDisplay) {
  const std::string own = displayServer(ownDisplay);
  if (own.empty()) return {};
  const auto running = runningInstanceDisplay(dataFolder);
  if (!running || running->empty() || *running == own) return {};
  return "Mosaro already runs for this home folder on display " + *running + "; quit it there to run it on " + own;
}

bool turnsAway(const std::string& socket, const std::string& message) {
  if (message.size() <= kMaxHandOver) return false;
  const int fd = connectToOwn(socket);
  if (fd < 0) return false;
  ::close(fd);  // sends nothing, which an instance takes as nothing to do
  return true;
}

std::optional<std::string> openArgument(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "--open" && argv[i + 1]) return std::string(argv[i + 1]);
  }
  return std::nullopt;
}

int openInInstance(const std::string& dataFolder, const std::string& link, const std::string& program) {
  std::string error;
  const auto place = instancePlace(dataFolder, error);
  const std::string message = handOverMessage({link});
  // Not taken (none runs, or the one running is quitting): a new instance carries the link out.
  std::string display;
  if ((place && handOver(place->socket, message, &display)) || handOverToRecorded(dataFolder, place, message, &display)) {
    const char* own = std::getenv("DISPLAY");
    if (const std::string note = noteOnOtherDisplay(display, own ? own : ""); !note.empty()) {
      std::fprintf(stderr, "Mosaro: %s\n", note.c_str());
    }
    return 0;
  }
  if (turnedAwayAnywhere(dataFolder, place, message)) {
    std::fprintf(stderr, "Mosaro: %s\n", tooLong(message).c_str());
    return 1;
  }
  const pid_t child = ::fork();
  if (child < 0) return 1;
  if (child == 0) {
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      for (int fd : {0, 1, 2}) ::dup2(null, fd);
    }
    const char* argv[] = {program.c_str(), link.c_str(), nullptr};
    ::execv(program.c_str(), const_cast<char* const*>(argv));
    ::_exit(127);
  }
  if (!place) return 0;  // no socket to wait for: the instance runs alone
  // Until it listens (an empty hand-over asks nothing of it), or until it ends without doing so.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (handOver(place->socket, "")) return 0;
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 1;
}

int listenAt(const std::string& socket, std::string& error) {
  if (!fitsSocket(socket)) {
    error = "cannot listen at " + socket + ": the path is too long for a socket";
    return -1;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const sockaddr_un address = socketAddress(socket);
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, kBacklog) != 0) {
    error = "cannot listen at " + socket + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return -1;
  }
  ::chmod(socket.c_str(), 0600);
  return fd;
}

InstanceClaim InstanceClaim::claim(const std::string& dataFolder, const std::string& message) {
  InstanceClaim result;
  const auto place = instancePlace(dataFolder, result.error_);
  // An instance started with another runtime folder listens elsewhere: a second one would share the
  // data folder with it, and the later writer's settings would win.
  if (handOverToRecorded(dataFolder, place, message, &result.instanceDisplay_)) {
    result.outcome_ = Outcome::handedOver;
    return result;
  }
  if (!place) return result;
  result.socket_ = place->socket;
  if (handOver(place->socket, message, &result.instanceDisplay_)) {
    result.outcome_ = Outcome::handedOver;
    return result;
  }

  // Two starts at once: the second waits here, then finds the first listening.
  const int lock = ::open(place->lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock < 0) {
    result.error_ = "cannot open " + place->lock + ": " + std::strerror(errno);
    return result;
  }
  while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
  }
  if (handOver(place->socket, message, &result.instanceDisplay_)) {
    ::close(lock);
    result.outcome_ = Outcome::handedOver;
    return result;
  }
  // Its socket is no stale one: taking it would run a second program on the same data folder.
  if (turnedAwayAnywhere(dataFolder, place, message)) {
    ::close(lock);
    result.error_ = tooLong(message);
    result.outcome_ = Outcome::turnedAway;
    return result;
  }

  struct stat info {};
  if (::lstat(place->socket.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) ::unlink(place->socket.c_str());
  const int fd = listenAt(place->socket, result.error_);
  if (fd < 0) {
    ::close(lock);
    return result;
  }
  recordSocket(dataFolder, place->socket);
  ::close(lock);
  result.listenFd_ = fd;
  result.outcome_ = Outcome::listening;
  return result;
}

InstanceClaim::InstanceClaim(InstanceClaim&& other) noexcept
    : outcome_(other.outcome_),
      error_(std::move(other.error_)),
      socket_(std::move(other.socket_)),
      instanceDisplay_(std::move(other.instanceDisplay_)),
      listenFd_(std::exchange(other.listenFd_, -1)) {}

InstanceClaim& InstanceClaim::operator=(InstanceClaim&& other) noexcept {
  if (this != &other) {
    if (listenFd_ >= 0) ::close(listenFd_);
    outcome_ = other.outcome_;
    error_ = std::move(other.error_);
    socket_ = std::move(other.socket_);
    instanceDisplay_ = std::move(other.instanceDisplay_);
    listenFd_ = std::exchange(other.listenFd_, -1);
  }
  return *this;
}

InstanceClaim::~InstanceClaim() {
  if (listenFd_ >= 0) ::close(listenFd_);
}

int InstanceClaim::releaseListener() { return std::exchange(listenFd_, -1); }

}  // namespace mosaro::shell
