#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace mosaro {

// A result that arrives later on the library's loop. Copies share one state; it completes once, and
// later completions are ignored. Not thread-safe: used on the loop only.
template <class T>
class Future {
 public:
  Future() : state_(std::make_shared<State>()) {}

  bool done() const { return state_->value.has_value(); }
  // The value; only when done().
  const T& value() const { return *state_->value; }

  // Runs `callback` with the value once it is there: now when it already is.
  void then(std::function<void(const T&)> callback) const {
    if (done()) {
      callback(*state_->value);
    } else {
      state_->waiting.push_back(std::move(callback));
    }
  }

  // Completes the result and runs every waiting callback in the order given; answers false when it
  // was already complete.
  bool complete(T value) const {
    if (done()) return false;
    state_->value.emplace(std::move(value));
    auto waiting = std::move(state_->waiting);
    state_->waiting.clear();
    for (auto& callback : waiting) callback(*state_->value);
    return true;
  }

  // True for copies of one result.
  bool operator==(const Future& other) const { return state_ == other.state_; }

 private:
  struct State {
    std::optional<T> value;
    std::vector<std::function<void(const T&)>> waiting;
  };
  std::shared_ptr<State> state_;
};

}  // namespace mosaro
