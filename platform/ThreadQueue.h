#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/MainLoop.h"

namespace mosaro::platform {

// A serial queue on one worker thread. The destructor runs the tasks already queued, then joins.
class ThreadQueue final : public SerialQueue {
 public:
  explicit ThreadQueue(std::string name);
  ~ThreadQueue() override;

  void async(Task task) override;

 private:
  void run();

  std::string name_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace mosaro::platform
