/*
 * Tests the connection by asking for the input focus on a detached thread while the caller waits a
 * limited time for the outcome; what the reply says is ignored, only its arrival counts.
 */
#include "ServerAnswer.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace mosaro::host {

bool toolkitServerAnswers(std::chrono::milliseconds limit) {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return true;
  if (xcb_connection_has_error(c)) return false;

  struct Answer {
    std::mutex mutex;
    std::condition_variable came;
    bool done = false;
    bool answered = false;
  };
  // Shared ownership keeps the mutex and condition alive for a thread that finishes after the
  // caller has timed out and returned.
  auto answer = std::make_shared<Answer>();
  // Even sending may block, behind a full socket of a stopped server: all of it waits on the thread.
  std::thread([answer, c] {
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    std::free(reply);
    {
      std::lock_guard lock(answer->mutex);
      answer->done = true;
      answer->answered = reply != nullptr;
    }
    answer->came.notify_one();
  }).detach();
  std::unique_lock lock(answer->mutex);
  // The predicate also covers an answer that came before the wait began.
  return answer->came.wait_for(lock, limit, [&] { return answer->done; }) && answer->answered;
}

}  // namespace mosaro::host
