/*
 * Measures running processes from the outside, mostly over sockets, /proc and a traced log. A
 * relay thread sits between X clients and the real display: the bytes of each direction pass
 * through a parser that finds message boundaries, and the totals are kept per client process under
 * a mutex. Callers take a copy of those totals before and after some work, and a printing helper
 * shows the difference per unit. The other probes stand alone: one sums thread times, one times a
 * signed command until the log shows it, and one follows the reads another process makes on its
 * standard input.
 */
#include "arrange_probes.h"

#include <dirent.h>
#include <fcntl.h>
#include <openssl/hmac.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/x11/XConnection.h"

namespace mosaro::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Returns a connected, blocking descriptor that the caller must close, or -1 when the socket
// cannot be made or nothing accepts at `path`.
int connectTo(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The zeroed address and the one byte held back keep the path terminated; a path longer than the
  // field is cut short.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads to the end of the stream instead of asking for a size first, because files under /proc
// report a size of 0. A file that cannot be opened gives an empty string, which callers treat as
// missing.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Joins `size` bytes, at most 4, lowest byte first. For the bytes 01 02, little order gives 0x0201
// = 513 and big order gives 0x0102 = 258.
std::uint32_t word(const unsigned char* b, bool little, int size) {
  std::uint32_t v = 0;
  for (int i = 0; i < size; ++i) v |= static_cast<std::uint32_t>(b[little ? i : size - 1 - i]) << (8 * i);
  return v;
}

// Finds the message boundaries in one direction of an X connection as bytes pass, and counts.
class Stream {
 public:
  explicit Stream(bool fromClient) : fromClient_(fromClient) {}

  // Takes the next bytes; `counted` gets one for each request (from the client) or reply (to it), and
  // `kinds` the kind of each request.
  void take(const unsigned char* data, std::size_t size, std::uint64_t& counted, std::map<int, std::uint64_t>& kinds) {
    // Messages may be split or joined anywhere between reads, so `skip_` and `header_` carry over
    // to the next call. A body is passed over without being stored; only the header bytes are
    // collected.
    while (size > 0) {
      if (skip_ > 0) {
        const std::size_t n = std::min<std::size_t>(skip_, size);
        skip_ -= n;
        data += n;
        size -= n;
        continue;
      }
      // The amount wanted is asked for again on each round, since finishHeader may keep a partial
      // header and raise it, for example from 4 to 12 bytes.
      const std::size_t want = wanted();
      const std::size_t n = std::min(want - header_.size(), size);
      header_.insert(header_.end(), data, data + n);
      data += n;
      size -= n;
      if (header_.size() == want) finishHeader(counted, kinds);
    }
  }

  // The server side cannot learn the byte order from its own bytes, so it must be set here before
  // its first header is finished.
  void setLittle(bool little) { little_ = little; }
  bool little() const { return little_; }
  bool knowsOrder() const { return !fromClient_ || started_; }

 private:
  std::size_t wanted() const {
    // The opening message of a connection has its own shape: 12 fixed bytes from the client, 8
    // from the server. After that, server messages begin with 32 bytes and client requests with 4.
    if (!started_) return fromClient_ ? 12 : 8;
    // A GetProperty or ChangeProperty request is read as far as its property.
    if (fromClient_) return big_ ? 8 : (readingProperty_ ? 12 : 4);
    return 32;
  }

  // Runs when `header_` holds what wanted() asked for. It either returns with the header kept, so
  // that more bytes are added to it, or sets `skip_` to the rest of the message and clears the
  // header.
  void finishHeader(std::uint64_t& counted, std::map<int, std::uint64_t>& kinds) {
    const unsigned char* h = header_.data();
    if (!started_) {
      started_ = true;
      if (fromClient_) {
        // The client's first byte names the byte order for the whole connection, in both
        // directions.
        little_ = h[0] == 'l';
        const std::uint32_t name = word(h + 6, little_, 2), data = word(h + 8, little_, 2);
        // The authorization name and data are each padded to a multiple of 4. A name of 18 bytes
        // and data of 16 give 20 + 16 = 36 bytes to pass over.
        skip_ = (name + 3) / 4 * 4 + (data + 3) / 4 * 4;
      } else {
        // The server states the rest of its opening message in 4-byte words.
        skip_ = 4 * std::size_t{word(h + 6, little_, 2)};
      }
      header_.clear();
      return;
    }
    constexpr std::uint8_t kGetProperty = 20, kChangeProperty = 18;
    constexpr std::uint32_t kPropertyHeader = 6;  // in words: both name their property in the third
    const bool property = h[0] == kGetProperty || h[0] == kChangeProperty;
    // A request shorter than 6 words is not read further as a property request, so the 12 bytes
    // wanted cannot run into the next message. One in the big form has length 0 here and is
    // counted by its kind alone.
    if (fromClient_ && !big_ && property && word(h + 2, little_, 2) >= kPropertyHeader) {
      if (!readingProperty_) {
        readingProperty_ = true;
        return;
      }
      readingProperty_ = false;
      const int base = h[0] == kGetProperty ? XTrafficCounter::kPropertyRead : XTrafficCounter::kPropertyWritten;
      // The property is counted under its atom plus a base, in addition to the request itself,
      // which is counted further down.
      ++kinds[base + static_cast<int>(word(h + 8, little_, 4))];
    }
    if (fromClient_) {
      const std::uint32_t length = word(h + 2, little_, 2);
      if (length == 0 && !big_) {
        big_ = true;  // a big request: its length follows
        return;
      }
      // The length covers the whole request, header included, so what was already collected is
      // taken off. A length of 6 words is 24 bytes; with 12 read for the property, 12 remain. In
      // the big form the length is the second word and 8 bytes have been read.
      const std::size_t total = big_ ? 4 * std::size_t{word(h + 4, little_, 4)} : 4 * std::size_t{length};
      skip_ = total > header_.size() ? total - header_.size() : 0;
      big_ = false;
      ++counted;
      // Opcodes from 128 up belong to extensions, whose second byte names the request within the
      // extension. Major 130 with minor 5 becomes 130 * 256 + 5 = 33285; core requests keep their
      // plain opcode.
      ++kinds[h[0] >= 128 ? h[0] * 256 + h[1] : h[0]];
    } else {
      const std::uint8_t type = h[0];
      // Replies (1) and generic events (35) can be longer than 32 bytes, and their length counts
      // only the extra words: 2 means 8 more bytes. The mask removes the bit that marks an event
      // sent by another client.
      if (type == 1 || (type & 0x7f) == 35) skip_ = 4 * std::size_t{word(h + 4, little_, 4)};
      if (type == 1) ++counted;
      // An error names the request that failed at 10 (major) and 8 (minor).
      if (type == 0) ++kinds[XTrafficCounter::kError + (h[10] >= 128 ? h[10] * 256 + word(h + 8, little_, 2) : h[10])];
    }
    header_.clear();
  }

  bool fromClient_;
  bool started_ = false;
  bool little_ = true;
  bool big_ = false;
  bool readingProperty_ = false;
  std::size_t skip_ = 0;
  std::vector<unsigned char> header_;
};

}  // namespace

// --- The stand-in display

struct XTrafficCounter::Link {
  int client = -1, server = -1;
  pid_t pid = 0;
  // One parser for each direction, as each has its own place within a message.
  Stream up{true}, down{false};
  std::string toServer, toClient;  // passed on as each side takes them
  std::vector<int> fdsToServer, fdsToClient;  // descriptors passed along (shared memory), in order
  // Set while the link is being handled; the sockets are closed and the link removed at the end of
  // the pass.
  bool closed = false;
};

namespace {

// Reads what `fd` has, with the descriptors passed along with it.
ssize_t readWithDescriptors(int fd, unsigned char* buffer, std::size_t size, std::vector<int>& fds) {
  iovec io{buffer, size};
  // Room for 16 descriptors in one read, aligned because the kernel writes cmsghdr structures into
  // it.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 16)];
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  // Received descriptors are marked close-on-exec, so a program started from this process does not
  // inherit them.
  const ssize_t n = ::recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); n > 0 && c; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    // The control message's length includes its header, so that is taken off before dividing by
    // the size of a descriptor.
    const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    const int* passed = reinterpret_cast<const int*>(CMSG_DATA(c));
    fds.insert(fds.end(), passed, passed + count);
  }
  return n;
}

// Sends what it can of `bytes`, with the descriptors waiting to go along (they go with the first bytes).
ssize_t sendWithDescriptors(int fd, const std::string& bytes, std::vector<int>& fds) {
  iovec io{const_cast<char*>(bytes.data()), bytes.size()};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 16)];
  const std::size_t count = std::min<std::size_t>(fds.size(), 16);
  if (count) {
    message.msg_control = control;
    message.msg_controllen = CMSG_SPACE(sizeof(int) * count);
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * count);
    std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * count);
  }
  const ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
  // Once some bytes are taken, the kernel holds its own references for the receiver, so the copies
  // here are closed and forgotten. After a failed send they stay queued for the next try.
  if (n > 0 && count) {
    for (std::size_t i = 0; i < count; ++i) ::close(fds[i]);
    fds.erase(fds.begin(), fds.begin() + static_cast<std::ptrdiff_t>(count));
  }
  return n;
}

}  // namespace

// The display name's first character is dropped: \":99\" leads to /tmp/.X11-unix/X99. The thread
// starts last, when the members it uses are ready.
XTrafficCounter::XTrafficCounter(const std::string& serverDisplay)
    : serverPath_("/tmp/.X11-unix/X" + serverDisplay.substr(1)), claimed_(180, 400, 64, "traffic counter") {
  if (::pipe2(stop_, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  thread_ = std::thread([this] { run(); });
}

// The byte in the pipe wakes the thread from its endless poll. The pipe is closed only after the
// join, because the thread still polls it until then.
XTrafficCounter::~XTrafficCounter() {
  (void)!::write(stop_[1], "x", 1);
  thread_.join();
  ::close(stop_[0]);
  ::close(stop_[1]);
}

// Returns a copy, so the caller can keep it as a snapshot while the relay goes on counting. A
// process that has sent or received nothing countable gives empty counts.
XTrafficCounter::Counts XTrafficCounter::of(pid_t pid) const {
  std::lock_guard lock(mutex_);
  const auto it = counts_.find(pid);
  return it == counts_.end() ? Counts{} : it->second;
}

void XTrafficCounter::run() {
  // Neither side is ever made to wait for the other: what one side does not take yet is kept, and its
  // sender is read no further while much is kept for it.
  constexpr std::size_t kBacklog = 4 << 20;
  std::vector<std::unique_ptr<Link>> links;
  std::array<unsigned char, 65536> buffer{};
  for (;;) {
    // The stop pipe and the listener come first, then two entries for each link: the client, then
    // the server. The list is rebuilt on each pass because the wanted events change with the
    // buffers.
    std::vector<pollfd> fds{{stop_[0], POLLIN, 0}, {claimed_.listener(), POLLIN, 0}};
    for (const auto& l : links) {
      // Input is asked for only while the other side's backlog is below the bound, and output only
      // when something waits; asking for output with nothing to send would make poll return at
      // once, over and over.
      fds.push_back({l->client, static_cast<short>((l->toServer.size() < kBacklog ? POLLIN : 0) |
                                                   (l->toClient.empty() ? 0 : POLLOUT)),
                     0});
      fds.push_back({l->server, static_cast<short>((l->toClient.size() < kBacklog ? POLLIN : 0) |
                                                   (l->toServer.empty() ? 0 : POLLOUT)),
                     0});
    }
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents) break;
    if (fds[1].revents & POLLIN) {
      const int client = ::accept4(claimed_.listener(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      // A client gets its own connection to the real display. If that cannot be made, the client
      // is closed and no link is added.
      const int server = client >= 0 ? connectTo(serverPath_) : -1;
      if (client >= 0 && server < 0) ::close(client);
      if (client >= 0 && server >= 0) {
        ::fcntl(server, F_SETFL, ::fcntl(server, F_GETFL) | O_NONBLOCK);
        auto link = std::make_unique<Link>();
        link->client = client;
        link->server = server;
        ucred peer{};
        socklen_t size = sizeof peer;
        // The process id of the client comes from the kernel. If it cannot be had, the link's
        // traffic is counted under 0.
        if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0) link->pid = peer.pid;
        links.push_back(std::move(link));
      }
    }
    for (std::size_t i = 0; i < links.size(); ++i) {
      Link& l = *links[i];
      // The client's turn comes first, so bytes read from it can go to the server later in the
      // same pass. Bytes read from the server wait in `toClient` for the next pass.
      for (const bool up : {true, false}) {
        const pollfd& p = fds[2 + 2 * i + (up ? 0 : 1)];
        const int fd = up ? l.client : l.server;
        std::string& out = up ? l.toServer : l.toClient;  // what this side's reads feed
        std::string& in = up ? l.toClient : l.toServer;   // what this side takes
        std::vector<int>& fdsOut = up ? l.fdsToServer : l.fdsToClient;
        std::vector<int>& fdsIn = up ? l.fdsToClient : l.fdsToServer;
        // A hang-up reported together with input does not end the link yet, so the last bytes are
        // still read; a read of 0 ends it afterwards.
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
          if (!(p.revents & POLLIN)) l.closed = true;
        }
        if (p.revents & POLLIN) {
          const ssize_t n = readWithDescriptors(fd, buffer.data(), buffer.size(), fdsOut);
          if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            l.closed = true;
          } else if (n > 0) {
            std::uint64_t counted = 0;
            std::map<int, std::uint64_t> kinds;
            if (up) {
              l.up.take(buffer.data(), static_cast<std::size_t>(n), counted, kinds);
              // The server speaks in the order the client chose, and sends nothing before the
              // client's opening message, so the order is handed over here.
              l.down.setLittle(l.up.little());
            } else {
              l.down.take(buffer.data(), static_cast<std::size_t>(n), counted, kinds);
            }
            // Counts are gathered locally first, so the lock is held briefly, and not at all for
            // reads that finish nothing countable. Several connections of one process add to the
            // same entry.
            if (counted || !kinds.empty()) {
              std::lock_guard lock(mutex_);
              Counts& c = counts_[l.pid];
              (up ? c.requests : c.replies) += counted;
              for (const auto& [kind, n] : kinds) c.kinds[kind] += n;
            }
            out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
          }
        }
        if (!in.empty()) {
          // Tried without looking at POLLOUT: both sockets are non-blocking, so a full one gives
          // EAGAIN and the bytes stay queued.
          const ssize_t w = sendWithDescriptors(fd, in, fdsIn);
          if (w > 0) in.erase(0, static_cast<std::size_t>(w));
          else if (w < 0 && errno != EAGAIN && errno != EINTR) l.closed = true;
        }
      }
    }
    // Removing links here, after the loop, keeps the others from shifting while they are handled.
    // Descriptors still queued were never passed on, so this is their last owner.
    std::erase_if(links, [](const std::unique_ptr<Link>& l) {
      if (!l->closed) return false;
      ::close(l->client);
      ::close(l->server);
      for (int fd : l->fdsToServer) ::close(fd);
      for (int fd : l->fdsToClient) ::close(fd);
      return true;
    });
  }
  for (const auto& l : links) {
    ::close(l->client);
    ::close(l->server);
  }
}

// --- Processor time and wakeups

ProcessMeter ProcessMeter::read(pid_t pid) {
  ProcessMeter m;
  const std::string base = "/proc/" + std::to_string(pid) + "/task";
  std::error_code failed;
  for (const auto& task : std::filesystem::directory_iterator(base, failed)) {
    // The time on a processor in nanoseconds where the kernel gives it: the clock ticks of stat are 10 ms
    // per thread, more than an idle minute's whole budget.
    const std::string schedstat = readFile(task.path().string() + "/schedstat");
    if (!schedstat.empty() && std::isdigit(static_cast<unsigned char>(schedstat[0]))) {
      m.cpuSeconds += std::stod(schedstat.substr(0, schedstat.find(' '))) / 1e9;
    } else {
      const std::string stat = readFile(task.path().string() + "/stat");
      const auto close = stat.rfind(')');
      // The name in parentheses may itself hold spaces or parentheses, so fields are counted from
      // after the last ')'. The first one there is field 3; fields 14 and 15 are the user and
      // system time in clock ticks.
      std::istringstream fields(close == std::string::npos ? std::string() : stat.substr(close + 2));
      std::string field;
      for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) m.cpuSeconds += std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
      }
    }
    std::istringstream status(readFile(task.path().string() + "/status"));
    std::string line;
    while (std::getline(status, line)) {
      // Matching at the start of the line leaves out \"nonvoluntary_ctxt_switches:\". A voluntary
      // switch means the thread went to wait, so the count stands for wakeups; 24 is the length of
      // the label.
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) m.wakeups += std::stoull(line.substr(24));
    }
  }
  return m;
}

// --- Command links

std::optional<std::chrono::duration<double, std::milli>> answerLink(const std::string& dataFolder,
                                                                     const std::string& runtimeFolder,
                                                                     std::chrono::milliseconds limit) {
  std::string key = readFile(dataFolder + "/link-key");
  while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
  std::string socket;
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator(runtimeFolder, failed)) {
    const std::string name = entry.path().filename().string();
    // The socket is the entry with this prefix and no dot in its name; if several match, the one
    // listed last is used.
    if (name.rfind("mosaro-", 0) == 0 && name.find('.') == std::string::npos) socket = entry.path().string();
  }
  if (key.empty() || socket.empty()) return std::nullopt;
  // A command the program knows nothing of: it is signed, logged and handed on, and changes nothing.
  const std::string command = "bench-ping";
  const long expiry = static_cast<long>(std::time(nullptr)) + 30;
  // The signature covers the command and its expiry joined by '|', so neither can be changed
  // without a new one. The link then carries the expiry and the digest in hex, joined by a dot.
  const std::string message = command + "|" + std::to_string(expiry);
  unsigned char digest[32];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), digest, &length);
  std::string signature;
  for (unsigned int i = 0; i < length; ++i) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", digest[i]);
    signature += hex;
  }
  const std::string link = "mosaro://" + command + "?t=" + std::to_string(expiry) + "." + signature + "\n";

  const std::string log = dataFolder + "/native.log";
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  // The watch is set before the log's size is taken and the link is sent, so a line written right
  // after the send still raises an event.
  inotify_add_watch(watch, log.c_str(), IN_MODIFY | IN_CLOSE_WRITE);
  // A size in bytes, not a number of lines; text past this point is new.
  const auto linesBefore = readFile(log).size();
  const int fd = connectTo(socket);
  if (fd < 0) {
    ::close(watch);
    return std::nullopt;
  }
  const auto sent = Clock::now();
  (void)!::send(fd, link.data(), link.size(), MSG_NOSIGNAL);
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
  const auto deadline = sent + limit;
  std::optional<std::chrono::duration<double, std::milli>> answer;
  // The log is read before each wait, so an answer already written is found at once. The time
  // returned runs from just before the send to when the line is seen here; no line within `limit`
  // gives an empty result.
  while (!answer) {
    const std::string text = readFile(log);
    // The log starts afresh past its size bound: then the whole file is new.
    const std::string fresh = text.size() >= linesBefore ? text.substr(linesBefore) : text;
    if (fresh.find("link accepted: " + command) != std::string::npos) {
      answer = Clock::now() - sent;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd p{watch, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(left.count()));
    char events[4096];
    // Emptying the queue lets the next poll sleep until the log changes again. The log is read
    // after this, so a change made meanwhile is not lost.
    while (::read(watch, events, sizeof events) > 0) {
    }
  }
  ::close(watch);
  return answer;
}

// --- Heartbeats

std::unique_ptr<HeartbeatTrace> HeartbeatTrace::follow(pid_t pid) {
  std::unique_ptr<HeartbeatTrace> t(new HeartbeatTrace());
  char name[] = "/tmp/mosaro-beats-XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) return nullptr;
  ::close(fd);
  t->log_ = name;
  const std::string target = std::to_string(pid);
  t->strace_ = ::fork();
  if (t->strace_ == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execlp("strace", "strace", "-p", target.c_str(), "-e", "trace=read", "-e", "read=0", "-ttt", "-o", name,
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (t->strace_ < 0) return nullptr;
  // Following has begun once strace writes its first line, or ended when it could not.
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < deadline) {
    if (std::filesystem::file_size(t->log_) > 0) return t;
    int status = 0;
    if (::waitpid(t->strace_, &status, WNOHANG) == t->strace_) {
      // The child has been reaped, so its id is cleared; otherwise the destructor would signal an
      // id that may belong to another process.
      t->strace_ = -1;
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return t;
}

HeartbeatTrace::~HeartbeatTrace() {
  // On SIGTERM strace detaches and leaves the followed process running; the wait that comes after
  // keeps it from staying behind as a zombie.
  if (strace_ > 0) {
    ::kill(strace_, SIGTERM);
    ::waitpid(strace_, nullptr, 0);
  }
  if (!log_.empty()) ::unlink(log_.c_str());
}

void HeartbeatTrace::scan() {
  const std::string text = readFile(log_);
  std::size_t at = read_;
  for (;;) {
    const std::size_t end = text.find('\n', at);
    // A last line without its newline is still being written, so it is left for the next scan,
    // which starts again at its beginning.
    if (end == std::string::npos) break;
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    // 1700000000.123456 read(0, ".", 64) = 1
    if (line.find(" read(0, \"") == std::string::npos || line.find(" = 0") != std::string::npos) continue;
    const double when = std::stod(line.substr(0, line.find(' ')));
    // The first beat has nothing before it to measure from. Beats at 10.0, 10.5 and 12.0 give gaps
    // of 0.5 and 1.5, so 1.5 seconds is kept.
    if (last_) longest_ = std::max(longest_, when - *last_);
    last_ = when;
    ++beats_;
  }
  read_ = at;
}

// Scans first, so the answer includes what strace has written since the last call. The gap is kept
// in seconds and converted on return: 1.5 becomes 1500 ms. The time since the last beat is not
// part of it.
std::chrono::duration<double, std::milli> HeartbeatTrace::longestGap() {
  scan();
  return std::chrono::duration<double>(longest_);
}

int HeartbeatTrace::beats() {
  scan();
  return beats_;
}

std::optional<pid_t> childNamed(pid_t parent, const std::string& name) {
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", failed)) {
    const std::string id = entry.path().filename().string();
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = readFile(entry.path().string() + "/stat");
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    // The kernel keeps at most 15 characters of a process name, so the wanted name is cut the same
    // way: \"arrange-native-helper\" is compared as \"arrange-native-\".
    if (stat.substr(open + 1, close - open - 1) != name.substr(0, 15)) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    pid_t ppid = 0;
    // After the name come the state and then the parent's id. The first process matching both name
    // and parent is returned.
    rest >> state >> ppid;
    if (ppid == parent) return static_cast<pid_t>(std::stoi(id));
  }
  return std::nullopt;
}

namespace {

std::string atomName(platform::x11::XConnection& x, xcb_atom_t atom) {
  // Waits for the server's answer. The name in the reply has no terminator, so it is copied by
  // length before the reply is freed; without a reply the atom's number stands in.
  auto* reply = xcb_get_atom_name_reply(x.raw(), xcb_get_atom_name(x.raw(), atom), nullptr);
  std::string name = reply ? std::string(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply))
                           : std::to_string(atom);
  std::free(reply);
  return name;
}

}  // namespace

void tellKinds(platform::x11::XConnection& x, const char* what, const XTrafficCounter::Counts& before,
               const XTrafficCounter::Counts& after, double per) {
  std::vector<std::pair<double, int>> kinds;
  for (const auto& [kind, n] : after.kinds) {
    const auto was = before.kinds.find(kind);
    // `before` must be an earlier snapshot of the same process: counts only grow, so the unsigned
    // difference cannot wrap. From 30 to 150 with `per` 60 gives 2. A kind absent from `before`
    // counts from 0.
    const double made = static_cast<double>(n - (was == before.kinds.end() ? 0 : was->second)) / per;
    if (made > 0) kinds.emplace_back(made, kind);
  }
  // Sorting through reverse iterators puts the largest rate first.
  std::sort(kinds.rbegin(), kinds.rend());
  const auto tellRequest = [](int kind, double made) {
    // Undoes the key built while counting: 33285 prints as 130.5, while a core opcode prints
    // alone.
    if (kind >= 256) std::fprintf(stderr, " %d.%d=%g", kind / 256, kind % 256, made);
    else std::fprintf(stderr, " %d=%g", kind, made);
  };
  // These bases split one map into four ranges, which must rise in this order. Request keys reach
  // 255 * 256 + 255 = 65535, so the first base has to lie above that.
  constexpr int kRead = XTrafficCounter::kPropertyRead;
  constexpr int kWritten = XTrafficCounter::kPropertyWritten;
  constexpr int kError = XTrafficCounter::kError;
  std::fprintf(stderr, "X requests %s by kind:", what);
  for (const auto& [made, kind] : kinds)
    if (kind < kRead) tellRequest(kind, made);
  std::fprintf(stderr, "\nproperties read %s:", what);
  for (const auto& [made, kind] : kinds)
    if (kind >= kRead && kind < kWritten)
      std::fprintf(stderr, " %s=%g", atomName(x, static_cast<xcb_atom_t>(kind - kRead)).c_str(), made);
  std::fprintf(stderr, "\nproperties written %s:", what);
  for (const auto& [made, kind] : kinds)
    if (kind >= kWritten && kind < kError)
      std::fprintf(stderr, " %s=%g", atomName(x, static_cast<xcb_atom_t>(kind - kWritten)).c_str(), made);
  std::fprintf(stderr, "\nerrors %s by the kind of request that failed:", what);
  for (const auto& [made, kind] : kinds)
    if (kind >= kError) tellRequest(kind - kError, made);
  std::fprintf(stderr, "\n");
}

}  // namespace mosaro::bench
