#include "native/NativeEventInbox.h"

#include <utility>

namespace mosaro {
namespace {

std::mutex routeMutex;
// A closed inbox stays here until another is routed, so a late call from the host is still released.
std::shared_ptr<NativeEventInbox> routed;

void receive(char* text) {
  std::shared_ptr<NativeEventInbox> inbox;
  {
    std::lock_guard lock(routeMutex);
    inbox = routed;
  }
  // The callback is handed out only after an inbox was routed, so there always is one.
  if (inbox) inbox->push(text);
}

}  // namespace

NativeEventInbox::NativeEventInbox(Loop& loop, void (*release)(void*), Handler handler)
    : loop_(loop), release_(release), handler_(std::move(handler)) {}

std::shared_ptr<NativeEventInbox> NativeEventInbox::make(Loop& loop, void (*release)(void*), Handler handler) {
  return std::shared_ptr<NativeEventInbox>(new NativeEventInbox(loop, release, std::move(handler)));
}

void NativeEventInbox::push(char* text) {
  std::lock_guard lock(mutex_);
  if (closed_) {
    release_(text);
    return;
  }
  queue_.push_back(text);
  if (!scheduled_) postNextLocked();
}

void NativeEventInbox::postNextLocked() {
  // Posted under the lock: once close() has returned, nothing more reaches the loop.
  scheduled_ = true;
  loop_.post([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->handleNext();
  });
}

void NativeEventInbox::handleNext() {
  char* text = nullptr;
  {
    std::lock_guard lock(mutex_);
    scheduled_ = false;
    if (closed_ || queue_.empty()) return;
    text = queue_.front();
    queue_.pop_front();
    // One event per turn of the loop: a crowd of windows raises dozens at once, and handled in one go
    // they kept timers, sockets and the interface waiting for a tenth of a second and more.
    if (!queue_.empty()) postNextLocked();
  }
  handler_(text);
}

void NativeEventInbox::close() {
  std::deque<char*> left;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    left.swap(queue_);
  }
  for (char* text : left) release_(text);
}

bool NativeEventInbox::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

void NativeEventInbox::route() {
  std::lock_guard lock(routeMutex);
  routed = shared_from_this();
}

NativeEventCallback NativeEventInbox::callback() { return &receive; }

}  // namespace mosaro
