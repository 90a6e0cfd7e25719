#pragma once

#include <functional>

namespace mosaro::displays {

// The question asked after the built-in display went off by itself: keep it off, or light it again.
class KeepAlert {
 public:
  enum class Answer {
    leaveItSo,
    turnBackOn,
    dismissed,  // taken down by close(): no one answered
  };

  virtual ~KeepAlert() = default;
  // Shows the alert in front of everything; `answered` runs once, on the main thread, when it goes.
  virtual void show(std::function<void(Answer)> answered) = 0;
  // Takes the shown alert down, answering `dismissed`; nothing when none is shown.
  virtual void close() = 0;
};

}  // namespace mosaro::displays
