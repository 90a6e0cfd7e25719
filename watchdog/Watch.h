#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Timer.h"
#include "platform/Displays.h"
#include "platform/defaults/UserDefaults.h"

namespace mosaro::guard {

using namespace std::chrono_literals;

class Clock {
 public:
  virtual ~Clock() = default;
  // For spans: heartbeats, hangs, the dark screen, the watchdog's own age.
  virtual MonoTime now() = 0;
  // For dates: restart times and launch dates.
  virtual WallTime wallNow() = 0;
};

// A running copy of the main program.
struct Instance {
  std::int32_t pid = 0;
  bool terminated = false;            // ended, though still listed (a zombie)
  std::optional<WallTime> launched;   // absent when the system cannot tell
};

// The running copies of the main program of this user.
class Instances {
 public:
  virtual ~Instances() = default;
  virtual std::vector<Instance> list() = 0;
};

// Starts the main program, detached from the watchdog.
class Launcher {
 public:
  virtual ~Launcher() = default;
  // Nothing once it runs; else the system's description of why it could not be started.
  virtual std::optional<std::string> start() = 0;
};

// What the watch works with.
struct WatchWorld {
  Clock& clock;
  Instances& instances;
  Launcher& launcher;
  platform::Displays& displays;
  defaults::UserDefaults defaults;
  std::string domain;  // the main program's user-defaults domain
  std::function<void(std::string_view message)> log;
};

// The state of the watched main program as its heartbeat shows it, and what the watchdog does about it
// once a second: lights the built-in screen that the main program left dark when it is hung or gone, and
// starts it again, within limits, when it went away without quitting. It never signals the main
// program. One thread.
class Watch {
 public:
  static constexpr Duration hungAfter = 5s;
  static constexpr Duration darkFor = 6s;
  static constexpr std::size_t maxRestarts = 3;
  static constexpr double restartWindowSeconds = 300.0;
  static constexpr Duration shortLife = 60s;
  // Another instance younger than this may still be starting up.
  static constexpr double settleSeconds = 3.0;
  static constexpr const char* restartsKey = "mosaro.guardRestarts";

  Watch(std::int32_t parent, WatchWorld world);

  // Bytes read from the heartbeat pipe: any chunk is a beat, a "q" in it marks a normal quit for good.
  void chunk(std::string_view bytes);
  // The heartbeat pipe ended: the main program's process is gone.
  void endOfFile();
  // The work of one tick. The exit status when the watchdog is to end now.
  std::optional<int> tick(MonoTime now);

  // Lights the built-in screen once it has been dark for darkFor with no monitor that justified
  // switching it off online and no display asleep.
  void keepScreenLit(MonoTime now);
  // Steps aside for another instance that has settled (the exit status), else makes the one restart
  // decision of this watchdog.
  std::optional<int> restartMosaro(MonoTime now);

  std::int32_t parent() const { return parent_; }
  bool parentGone() const { return parentGone_; }
  bool quitNormally() const { return quitNormally_; }
  bool restarted() const { return restarted_; }
  std::optional<MonoTime> darkSince() const { return darkSince_; }

 private:
  void log(const std::string& message);
  // The restart times that count now; stores them with the present time and answers true when fewer
  // than maxRestarts count, else answers false and stores nothing. `counted` gets their number.
  bool recordRestart(MonoTime now, std::size_t& counted);

  const std::int32_t parent_;
  WatchWorld world_;
  MonoTime lastBeat_;
  bool parentGone_ = false;
  bool quitNormally_ = false;
  std::optional<MonoTime> darkSince_;
  bool restarted_ = false;
  bool toldHung_ = false;
  const MonoTime startedAt_;
};

}  // namespace mosaro::guard
