#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// One running program per data folder. A start first tries to reach the instance that runs already
// through a Unix socket in a folder only this user may enter; when one answers, the start hands over
// what it was asked to do and ends. Everything here runs before the QApplication exists.
namespace mosaro::shell {

// Where the socket and its lock file live: "mosaro-" and the first 16 hexadecimal digits of the SHA-256
// of the data folder's path with links resolved, in $XDG_RUNTIME_DIR when that is an existing folder of
// this user's that it may write to, else in a "mosaro-<uid>" folder of the system's temporary folder
// that is this user's and 0700 (made so when missing).
struct InstancePlace {
  std::string socket;
  std::string lock;
};
// Nothing, with `error` set, when no private folder can be had or the path is too long for a socket.
std::optional<InstancePlace> instancePlace(const std::string& dataFolder, std::string& error);

// A new non-blocking socket listening at `socket` (nothing may lie there), readable and writable by this
// user alone; -1 with `error` set when it cannot be had.
int listenAt(const std::string& socket, std::string& error);

// The links among a start's arguments: those that begin with a URL scheme and a ":".
std::vector<std::string> linkArguments(int argc, char** argv);
// What a start hands over: one link per line, or "reopen" when it has no links.
std::string handOverMessage(const std::vector<std::string>& links);

// Sends `message` to the instance listening at `socket` and waits for it to say it took it. False when
// none listens there, when the listener is not of this user (then nothing is sent), or when it closed
// without taking the message (it is quitting, or the message was refused). An instance that is alive
// but does not answer within a few seconds is trusted to take it, as a busy one will.
// When `display` is given, it receives the X display the instance said it runs on (empty when it said
// none).
bool handOver(const std::string& socket, const std::string& message, std::string* display = nullptr);
// The byte an instance answers once it has taken a hand-over; the name of its X display may follow.
inline constexpr char kHandOverTaken = '+';
// The longest display name a start listens to.
inline constexpr std::size_t kMaxDisplayName = 255;

// The X server a DISPLAY value names, without its screen: ":95.0" and ":95" are one server. Empty for
// an empty value.
std::string displayServer(const std::string& display);
// The X server the instance of `dataFolder` runs on, asked without handing anything over: nothing when
// none runs; empty when it runs on none or does not say.
std::optional<std::string> runningInstanceDisplay(const std::string& dataFolder);
// Why a plain start on X display `ownDisplay` must not go on: the instance of `dataFolder` runs on
// another X server, where a reopen would show the window to no one at this one. Empty when the start
// may go on (none runs, it runs on this server, or either display is unknown).
std::string refusalOnOtherDisplay(const std::string& dataFolder, const std::string& ownDisplay);
// What a start on X display `ownDisplay` tells its user when an instance on `instanceDisplay` took its
// links: empty when both are one server or either is unknown.
std::string noteOnOtherDisplay(const std::string& instanceDisplay, const std::string& ownDisplay);
// The most an instance hears from one start; a longer hand-over is dropped unheard.
inline constexpr std::size_t kMaxHandOver = 64 * 1024;
// True when `message` is longer than any instance hears and an instance of this user listens at
// `socket`: that instance is alive and turned the message away, so a start must not take its place.
bool turnsAway(const std::string& socket, const std::string& message);

// The link after "--open", when the arguments hold one.
std::optional<std::string> openArgument(int argc, char** argv);
// Hands `link` to the instance of `dataFolder`, wherever it listens; with none running, starts `program`
// with the link as a detached instance (its own session, streams on /dev/null) and waits until it
// listens. 0 when the link was handed over or the new instance listens, 1 when it could not start or
// the running instance turned the link away (it says so on standard error). A link taken by an instance
// on another X server than `DISPLAY` names is noted on standard error, as its effects show there.
int openInInstance(const std::string& dataFolder, const std::string& link, const std::string& program);

class InstanceClaim {
 public:
  enum class Outcome {
    handedOver,  // another instance took the message: end now
    listening,   // this process is the instance; listenFd() takes the next starts
    alone,       // no socket could be had; run without one (error() says why)
    turnedAway,  // the running instance refused a message too long for it: end now (error() says why)
  };

  // Tries the running instance, at this start's place or at the one the data folder's "instance-socket"
  // names (an instance started with another runtime folder), and failing that, under the lock file,
  // removes a stale socket, listens at it and notes it in the data folder.
  static InstanceClaim claim(const std::string& dataFolder, const std::string& message);

  InstanceClaim(InstanceClaim&& other) noexcept;
  InstanceClaim& operator=(InstanceClaim&& other) noexcept;
  ~InstanceClaim();

  Outcome outcome() const { return outcome_; }
  const std::string& error() const { return error_; }
  const std::string& socketPath() const { return socket_; }
  // The X server of the instance that took the message (handedOver); empty when it did not say.
  const std::string& instanceDisplay() const { return instanceDisplay_; }
  // The listening socket (non-blocking, close-on-exec), handed to whoever takes it; -1 otherwise.
  int releaseListener();

 private:
  InstanceClaim() = default;
  Outcome outcome_ = Outcome::alone;
  std::string error_;
  std::string socket_;
  std::string instanceDisplay_;
  int listenFd_ = -1;
};

}  // namespace mosaro::shell
