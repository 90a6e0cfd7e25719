#pragma once

#include <chrono>
#include <cstdint>

namespace mosaro::host {

// The library's last writes when the process ends through exit() without the normal quit: Qt's X11
// plugin ends the program so, with status 1, when the X server goes away. A normal quit (the event loop
// returns) has written everything already and skips it.
class ExitFlush {
 public:
  // Writes what is pending within `milliseconds`, on the thread that called exit().
  using Flush = void (*)(std::int32_t milliseconds);

  // How long the flush may take before the process ends without waiting for it.
  static constexpr std::chrono::milliseconds kLimit{3000};

  // Sets the flush (null removes it). The first call installs the exit handler. Any thread.
  static void set(Flush flush);
  // From now on the program ends normally: exit() runs no flush.
  static void normalEnd();

  // What the exit handler does: runs the flush, once, on this thread; when it has not returned after
  // `limit`, logs so and ends the process at once with status 1 rather than hang at exit.
  static void run(std::chrono::milliseconds limit);
};

}  // namespace mosaro::host
