#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "native/MosaroBindings.h"

namespace mosaro::testing {

// One call that reached the fake host: the C name and each argument as text.
struct HostCall {
  std::string function;
  std::vector<std::string> args;

  bool operator==(const HostCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const HostCall& call) {
  out << call.function << "(";
  for (std::size_t i = 0; i < call.args.size(); ++i) out << (i ? ", " : "") << call.args[i];
  return out << ")";
}

// A model of the desktop behind the fake host: it sees every call and may answer it, and it raises the
// events the real host would. What it leaves unanswered falls back to the scripted answers. Its methods
// run on the calling thread, without the host's lock.
class HostWorld {
 public:
  virtual ~HostWorld() = default;
  // Every call, after it was recorded.
  virtual void called(const HostCall& call) { (void)call; }
  // The text answer of a function that answers JSON (nullopt inside: NULL); nothing leaves it to the
  // scripted answers.
  virtual std::optional<std::optional<std::string>> text(const HostCall& call) {
    (void)call;
    return std::nullopt;
  }
  // The answer of a function that answers a boolean or a number.
  virtual std::optional<bool> flag(const HostCall& call) {
    (void)call;
    return std::nullopt;
  }
  virtual std::optional<double> number(const HostCall& call) {
    (void)call;
    return std::nullopt;
  }
};

// A scripted stand-in for the program's C interface: the test executable exports mosaro_* functions
// that record every call, answer what the test set, and raise events the way the host does (kept in
// order until a callback is registered). Every buffer it hands out is tracked until mosaro_free.
class FakeHost {
 public:
  static FakeHost& get();

  // Forgets calls, answers, the world, the callback and kept events; tracked buffers stay tracked.
  void reset();
  // Answers from `world` (null: none) before the scripted answers. The world must outlive its use.
  void setWorld(HostWorld* world);
  HostWorld* world() const;

  std::vector<HostCall> calls() const;
  // The calls so far, forgotten afterwards.
  std::vector<HostCall> takeCalls();

  // The text answer of a function that answers JSON; nullopt makes it answer NULL. Unset answers are
  // NULL.
  void answer(const std::string& function, std::optional<std::string> text);
  // The answer of a function that answers a boolean, as the whole 32-bit register the C function
  // leaves (only its low byte carries the boolean).
  void answerRaw(const std::string& function, std::uint32_t value);
  std::uint32_t rawAnswer(const std::string& function) const;
  double idleSeconds = 0;
  // The icon's bytes and the length reported with them.
  void answerIcon(std::optional<std::string> bytes, std::int32_t length);

  // Raises one event, on the calling thread, as the host's emit does.
  void raise(const std::string& event);
  NativeEventCallback callback() const;

  // Buffers handed out and not yet released with mosaro_free, and frees of pointers never handed out.
  std::size_t liveBuffers() const;
  std::size_t strayFrees() const;

  // Used by the exported functions.
  void record(HostCall call);
  char* answerFor(const HostCall& call);
  // A boolean answer: the world's, else the scripted register's low byte.
  bool flagFor(const HostCall& call);
  double numberFor(const HostCall& call, double scripted);
  char* track(const std::string& text);
  void release(void* pointer);
  void setCallback(NativeEventCallback callback);
  std::uint8_t* icon(std::int32_t* length);

 private:
  FakeHost() = default;

  mutable std::mutex mutex_;
  std::vector<HostCall> calls_;
  std::map<std::string, std::optional<std::string>> answers_;
  std::map<std::string, std::uint32_t> raw_;
  std::optional<std::string> iconBytes_;
  std::int32_t iconLength_ = 0;
  HostWorld* world_ = nullptr;
  NativeEventCallback callback_ = nullptr;
  std::vector<std::string> kept_;
  std::set<void*> live_;
  std::size_t strayFrees_ = 0;
};

}  // namespace mosaro::testing
