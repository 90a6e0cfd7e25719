#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "loop/Loop.h"
#include "native/MosaroBindings.h"

namespace mosaro {

// Takes the host's event texts on whatever thread raises them and hands them to the library's loop one
// at a time, in the order they arrived, one per turn of the loop. The host's call only queues; no library
// code runs on its thread.
class NativeEventInbox : public std::enable_shared_from_this<NativeEventInbox> {
 public:
  // Runs on the loop and owns the text it is given.
  using Handler = std::function<void(char* text)>;

  // `release` frees a host text that will not be handled.
  static std::shared_ptr<NativeEventInbox> make(Loop& loop, void (*release)(void*), Handler handler);

  // Any thread. Queues `text` for the loop; a closed inbox releases it at once.
  void push(char* text);
  // The loop's thread. Nothing is handed on after this; queued texts are released.
  void close();
  bool closed() const;

  // Makes this inbox the one that callback() feeds.
  void route();
  // The C function to hand to the host: it feeds the routed inbox. The host keeps one callback per
  // process, so one inbox is routed at a time.
  static NativeEventCallback callback();

 private:
  NativeEventInbox(Loop& loop, void (*release)(void*), Handler handler);
  void handleNext();
  // Posts the handling of the next text; with mutex_ held.
  void postNextLocked();

  Loop& loop_;
  void (*release_)(void*);
  Handler handler_;
  mutable std::mutex mutex_;
  std::deque<char*> queue_;
  bool closed_ = false;
  bool scheduled_ = false;  // a handling is posted and has not run yet
};

}  // namespace mosaro
