#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace mosaro {

// A listener's place with a notifier; the listener stays until the subscription is cancelled or
// destroyed. Move-only. The notifier may go first.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  ~Subscription() { cancel(); }
  Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      cancel();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

  void cancel() {
    if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
  }

 private:
  std::function<void()> cancel_;
};

// Tells its listeners that something changed. Changes made inside a batch are told once, when the
// outermost batch ends, so that an operation built of smaller operations notifies once. Listeners run
// in the order they subscribed; a listener may subscribe or cancel others while it runs. Loop thread
// only.
class ChangeNotifier {
 public:
  using Listener = std::function<void()>;
  // Runs one listener; keeps a failing listener from the others and from the notifying code.
  using Guard = std::function<void(const Listener&)>;

  explicit ChangeNotifier(Guard guard = nullptr);
  ChangeNotifier(const ChangeNotifier&) = delete;
  ChangeNotifier& operator=(const ChangeNotifier&) = delete;

  [[nodiscard]] Subscription listen(Listener listener);

  // Tells the listeners now, or at the end of the outermost batch when one is open.
  void notify();

  // Holds back notifications until it ends, then sends one when any was asked for.
  class Batch {
   public:
    explicit Batch(ChangeNotifier& notifier) : notifier_(notifier) { ++notifier_.depth_; }
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    ChangeNotifier& notifier_;
  };

  // How many notifications went out; for tests and diagnostics.
  std::uint64_t sent() const { return sent_; }

 private:
  struct Listeners {
    std::uint64_t nextId = 1;
    std::vector<std::pair<std::uint64_t, Listener>> entries;
  };
  void fire();

  Guard guard_;
  std::shared_ptr<Listeners> listeners_;
  int depth_ = 0;
  bool owed_ = false;
  std::uint64_t sent_ = 0;
};

// A value whose listeners hear each change of it.
template <class T>
class ValueNotifier {
 public:
  explicit ValueNotifier(T value, ChangeNotifier::Guard guard = nullptr)
      : value_(std::move(value)), changes_(std::move(guard)) {}

  const T& value() const { return value_; }
  // Notifies only when the value differs.
  void set(T value) {
    if (value == value_) return;
    value_ = std::move(value);
    changes_.notify();
  }
  [[nodiscard]] Subscription listen(ChangeNotifier::Listener listener) { return changes_.listen(std::move(listener)); }

 private:
  T value_;
  ChangeNotifier changes_;
};

}  // namespace mosaro
