/*
 * Works out what changed between two lists of displays and passes such changes to registered
 * handlers. The handler list lives in a shared block that subscriptions refer to weakly, so one
 * may end after the DisplayChangeHandlers object is gone and then does nothing.
 */
#include "platform/Displays.h"

#include <algorithm>
#include <map>

namespace mosaro::platform {

struct DisplayChangeHandlers::Shared {
  std::mutex mutex;
  std::uint64_t next = 1;
  std::map<std::uint64_t, std::shared_ptr<std::function<void(const DisplayChange&)>>> list;
};

DisplayChangeHandlers::DisplayChangeHandlers() : shared_(std::make_shared<Shared>()) {}

Subscription DisplayChangeHandlers::add(std::function<void(const DisplayChange&)> handler) {
  std::lock_guard lock(shared_->mutex);
  const std::uint64_t id = shared_->next++;
  shared_->list[id] = std::make_shared<std::function<void(const DisplayChange&)>>(std::move(handler));
  return Subscription([weak = std::weak_ptr<Shared>(shared_), id] {
    if (const auto shared = weak.lock()) {
      std::lock_guard lock(shared->mutex);
      shared->list.erase(id);
    }
  });
}

void DisplayChangeHandlers::tell(const std::vector<DisplayChange>& changes) {
  std::vector<std::pair<std::uint64_t, std::shared_ptr<std::function<void(const DisplayChange&)>>>> now;
  {
    std::lock_guard lock(shared_->mutex);
    // Copied so that handlers run without the mutex and may add or remove handlers themselves. The
    // shared pointers keep a function alive even if it is removed while running.
    now.assign(shared_->list.begin(), shared_->list.end());
  }
  for (const DisplayChange& change : changes) {
    for (const auto& [id, handler] : now) {
      bool registered;
      {
        std::lock_guard lock(shared_->mutex);
        // Asked again before each call, since an earlier handler or change may have removed this
        // one.
        registered = shared_->list.contains(id);
      }
      if (registered) (*handler)(change);
    }
  }
}

// Removals come first, then the rest in the order of `after`: from displays 1 and 2 to a changed 2
// and a new 3, the notices are 1 removed, 2 changed, 3 added. Reordering alone gives none.
std::vector<DisplayChange> displayChanges(const std::vector<OnlineDisplay>& before,
                                          const std::vector<OnlineDisplay>& after) {
  const auto find = [](const std::vector<OnlineDisplay>& list, std::uint32_t id) {
    return std::find_if(list.begin(), list.end(), [id](const OnlineDisplay& d) { return d.id == id; });
  };
  std::vector<DisplayChange> out;
  for (const OnlineDisplay& gone : before) {
    if (find(after, gone.id) == after.end()) out.push_back({gone.id, false, true});
  }
  for (const OnlineDisplay& now : after) {
    const auto was = find(before, now.id);
    if (was == before.end()) {
      out.push_back({now.id, true, false});
    } else if (!(*was == now)) {
      out.push_back({now.id, false, false});
    }
  }
  return out;
}

}  // namespace mosaro::platform
