/*
 * Registers handlers and calls those whose mask shares a bit with an event. A delivery takes two
 * steps: matching() copies the entries under the lock, then deliver() calls them without it, so a
 * handler may add or remove subscriptions. The shared pointers in the copy keep an entry alive
 * even if it is removed meanwhile.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Subscription.h"

namespace mosaro::platform::sim {

// A thread-safe list of handlers, each with a mask of what it wants. Deliveries take a snapshot and call
// only handlers still registered when their turn comes.
template <class... Args>
class SimHandlers {
 public:
  using Handler = std::function<void(Args...)>;

  struct Entry {
    Handler handler;
    std::uint64_t mask = ~std::uint64_t{0};
    std::atomic<bool> active{true};
  };

  Subscription add(Handler handler, std::uint64_t mask = ~std::uint64_t{0}) {
    auto entry = std::make_shared<Entry>();
    entry->handler = std::move(handler);
    entry->mask = mask;
    {
      std::lock_guard lock(shared_->mutex);
      shared_->entries.push_back(entry);
    }
    // Held weakly so that a subscription may outlive the list; removal then just clears the flag.
    std::weak_ptr<Shared> weak = shared_;
    return Subscription([weak, entry] {
      // Cleared before the erase, so a snapshot already taken skips this entry too.
      entry->active = false;
      if (auto shared = weak.lock()) {
        std::lock_guard lock(shared->mutex);
        std::erase(shared->entries, entry);
      }
    });
  }

  std::vector<std::shared_ptr<Entry>> matching(std::uint64_t bits) const {
    std::lock_guard lock(shared_->mutex);
    std::vector<std::shared_ptr<Entry>> out;
    for (const auto& entry : shared_->entries) {
      if (entry->mask & bits) out.push_back(entry);
    }
    return out;
  }

  static void deliver(const std::vector<std::shared_ptr<Entry>>& entries, Args... args) {
    for (const auto& entry : entries) {
      // Passes args without forwarding, since a moved argument would reach later handlers emptied.
      if (entry->active) entry->handler(args...);
    }
  }

 private:
  struct Shared {
    std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace mosaro::platform::sim
