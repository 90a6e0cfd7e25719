#include "controller/ChangeNotifier.h"

#include <algorithm>

namespace mosaro {

ChangeNotifier::ChangeNotifier(Guard guard) : guard_(std::move(guard)), listeners_(std::make_shared<Listeners>()) {}

Subscription ChangeNotifier::listen(Listener listener) {
  const std::uint64_t id = listeners_->nextId++;
  listeners_->entries.emplace_back(id, std::move(listener));
  return Subscription([weak = std::weak_ptr<Listeners>(listeners_), id] {
    if (const auto listeners = weak.lock()) {
      std::erase_if(listeners->entries, [id](const auto& entry) { return entry.first == id; });
    }
  });
}

void ChangeNotifier::notify() {
  if (depth_ > 0) {
    owed_ = true;
    return;
  }
  fire();
}

void ChangeNotifier::fire() {
  owed_ = false;
  ++sent_;
  // A copy, so that listeners may come and go meanwhile; one cancelled meanwhile is skipped.
  const auto entries = listeners_->entries;
  for (const auto& [id, listener] : entries) {
    const auto& now = listeners_->entries;
    const bool still = std::any_of(now.begin(), now.end(), [id = id](const auto& entry) { return entry.first == id; });
    if (!still) continue;
    if (guard_) {
      guard_(listener);
    } else {
      listener();
    }
  }
}

ChangeNotifier::Batch::~Batch() {
  if (--notifier_.depth_ > 0 || !notifier_.owed_) return;
  try {
    notifier_.fire();
  } catch (...) {
    // Without a guard a failing listener must still not escape a destructor.
  }
}

}  // namespace mosaro
