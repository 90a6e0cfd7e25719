#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace mosaro {

using Task = std::function<void()>;
using Duration = std::chrono::microseconds;
using MonoTime = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

// A handle on a scheduled callback. Copies share the timer; an empty handle is inactive. Cancelling is
// idempotent and safe after the timer fired. Dropping the handle does not cancel the timer.
class Timer {
 public:
  struct State {
    virtual ~State() = default;
    virtual void cancel() = 0;
    virtual bool active() const = 0;
  };

  Timer() = default;
  explicit Timer(std::shared_ptr<State> state) : state_(std::move(state)) {}

  void cancel() {
    if (state_) state_->cancel();
  }
  bool active() const { return state_ && state_->active(); }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace mosaro
