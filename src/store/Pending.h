#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "loop/Loop.h"

namespace mosaro {

// The value of a completion that carries none.
struct Done {};

template <class T>
class Promise;

// The result of work that completes later, on another thread or a later turn of the loop. Copies share
// one result.
template <class T>
class Pending {
 public:
  using Callback = std::function<void(const Pending&)>;

  bool ready() const {
    std::lock_guard lock(state_->mutex);
    return state_->done;
  }
  // Ready and failed.
  bool failed() const {
    std::lock_guard lock(state_->mutex);
    return state_->done && state_->error != nullptr;
  }
  // Blocks the calling thread until the work completed. Never call it on the loop that must run the work.
  void wait() const {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return state_->done; });
  }
  // Waits, then answers the value or throws the failure again.
  const T& get() const {
    wait();
    if (state_->error) std::rethrow_exception(state_->error);
    return *state_->value;
  }
  // Waits, then moves the value out (for values that cannot be copied); the one taker's call. Throws the
  // failure again.
  T take() const {
    wait();
    if (state_->error) std::rethrow_exception(state_->error);
    return std::move(*state_->value);
  }
  // The failure once ready; null on success or while pending.
  std::exception_ptr error() const {
    std::lock_guard lock(state_->mutex);
    return state_->error;
  }
  // The failure's text, for logs; empty on success or while pending.
  std::string errorMessage() const {
    const std::exception_ptr failure = error();
    if (!failure) return {};
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
      return "unknown failure";
    }
  }

  // Runs `callback` on the loop once the result is there, also when it already is: never inside this call.
  // Without a loop it runs on the thread that completes the work (or at once when ready).
  void then(Callback callback) const {
    Loop* loop = state_->loop;
    Pending self = *this;
    onReady([loop, self, callback = std::move(callback)] {
      if (loop == nullptr) {
        callback(self);
      } else {
        loop->post([self, callback] { callback(self); });
      }
    });
  }

  // Runs `action` on the thread that completes the work, or at once when it is complete. For chaining
  // work inside the store; keep it short and never block in it.
  void onReady(std::function<void()> action) const {
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->done) {
        state_->waiting.push_back(std::move(action));
        return;
      }
    }
    action();
  }

 private:
  friend class Promise<T>;

  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    std::vector<std::function<void()>> waiting;
    Loop* loop = nullptr;
  };

  explicit Pending(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::shared_ptr<State> state_;
};

using Completion = Pending<Done>;

// The side that completes a Pending. Only the first fulfil() or fail() counts.
template <class T>
class Promise {
 public:
  // Callbacks given to then() run on `loop` (which must outlive the work), or inline without one.
  explicit Promise(Loop* loop = nullptr) : state_(std::make_shared<typename Pending<T>::State>()) {
    state_->loop = loop;
  }

  Pending<T> pending() const { return Pending<T>(state_); }

  void fulfil(T value) { finish(std::move(value), nullptr); }
  void fail(std::exception_ptr error) { finish(std::nullopt, std::move(error)); }

 private:
  void finish(std::optional<T> value, std::exception_ptr error) {
    std::vector<std::function<void()>> waiting;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->done) return;
      state_->done = true;
      state_->value = std::move(value);
      state_->error = std::move(error);
      waiting.swap(state_->waiting);
    }
    state_->changed.notify_all();
    for (auto& action : waiting) action();
  }

  std::shared_ptr<typename Pending<T>::State> state_;
};

// A result that is already there.
template <class T>
Pending<T> completed(T value, Loop* loop = nullptr) {
  Promise<T> promise(loop);
  promise.fulfil(std::move(value));
  return promise.pending();
}

template <class T>
Pending<T> failedWith(std::exception_ptr error, Loop* loop = nullptr) {
  Promise<T> promise(loop);
  promise.fail(std::move(error));
  return promise.pending();
}

}  // namespace mosaro
