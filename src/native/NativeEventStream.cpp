/*
 * Keeps the listeners in one map that the stream owns and its subscriptions reach through weak
 * pointers, so a subscription may outlive the stream. Ids count up from 1, which makes the map's
 * order the subscription order. Nothing here locks, so subscribing, cancelling and delivering must
 * share one thread.
 */
#include "native/NativeEventStream.h"

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace mosaro {

struct EventSubscription::Listeners {
  std::map<std::uint64_t, std::shared_ptr<NativeEventStream::Listener>> byId;
  std::uint64_t nextId = 1;
};

EventSubscription::EventSubscription(EventSubscription&& other) noexcept
    : listeners_(std::move(other.listeners_)), id_(std::exchange(other.id_, 0)) {}

EventSubscription& EventSubscription::operator=(EventSubscription&& other) noexcept {
  if (this != &other) {
    // Without this the old listener would stay in the map with no subscription left to remove it.
    cancel();
    listeners_ = std::move(other.listeners_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void EventSubscription::cancel() {
  // On a second call, or once the stream is gone, lock() gives null and nothing is erased.
  if (auto listeners = listeners_.lock()) listeners->byId.erase(id_);
  listeners_.reset();
  id_ = 0;
}

bool EventSubscription::active() const {
  const auto listeners = listeners_.lock();
  return listeners && listeners->byId.count(id_) > 0;
}

NativeEventStream::NativeEventStream() : listeners_(std::make_shared<EventSubscription::Listeners>()) {}

EventSubscription NativeEventStream::listen(Listener listener) {
  const std::uint64_t id = listeners_->nextId++;
  listeners_->byId.emplace(id, std::make_shared<Listener>(std::move(listener)));
  return EventSubscription(listeners_, id);
}

bool NativeEventStream::hasListeners() const { return !listeners_->byId.empty(); }

void NativeEventStream::deliver(const json::Json& event, const std::function<void(const Task&)>& run) const {
  // A listener may subscribe or cancel others while it runs: work on the set as it was.
  std::vector<std::pair<std::uint64_t, std::shared_ptr<Listener>>> now(listeners_->byId.begin(),
                                                                       listeners_->byId.end());
  for (const auto& entry : now) {
    // If listener 1 cancels listener 2, the copy still holds 2 but the map does not.
    if (!listeners_->byId.count(entry.first)) continue;
    const std::shared_ptr<Listener>& listener = entry.second;
    run([&] { (*listener)(event); });
  }
}

}  // namespace mosaro
