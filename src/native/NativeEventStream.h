#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "common/Timer.h"
#include "json/Json.h"

namespace mosaro {

// A listener's place in a NativeEventStream; the listener stays until the subscription is cancelled or
// destroyed. Move-only.
class EventSubscription {
 public:
  EventSubscription() = default;
  ~EventSubscription() { cancel(); }
  EventSubscription(EventSubscription&& other) noexcept;
  EventSubscription& operator=(EventSubscription&& other) noexcept;
  EventSubscription(const EventSubscription&) = delete;
  EventSubscription& operator=(const EventSubscription&) = delete;

  void cancel();
  bool active() const;

 private:
  friend class NativeEventStream;
  struct Listeners;
  EventSubscription(std::weak_ptr<Listeners> listeners, std::uint64_t id) : listeners_(std::move(listeners)), id_(id) {}

  std::weak_ptr<Listeners> listeners_;
  std::uint64_t id_ = 0;
};

// The host's events as decoded JSON objects, offered to any number of listeners on the library's
// loop. A listener gets every event delivered after it subscribed, in order; an event delivered while
// nobody listens is dropped.
class NativeEventStream {
 public:
  using Listener = std::function<void(const json::Json& event)>;

  NativeEventStream();

  [[nodiscard]] EventSubscription listen(Listener listener);
  bool hasListeners() const;

  // Hands `event` to each listener subscribed now, in subscription order, each call through `run`
  // (which keeps one listener's failure from the others). A listener cancelled meanwhile is skipped.
  void deliver(const json::Json& event, const std::function<void(const Task&)>& run) const;

 private:
  std::shared_ptr<EventSubscription::Listeners> listeners_;
};

}  // namespace mosaro
