/*
 * Runs tasks in order on one worker, which async() feeds through a mutex-guarded deque.
 */
#include "platform/ThreadQueue.h"

#include <pthread.h>

namespace mosaro::platform {

ThreadQueue::ThreadQueue(std::string name) : name_(std::move(name)), thread_([this] { run(); }) {}

ThreadQueue::~ThreadQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void ThreadQueue::async(Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void ThreadQueue::run() {
  // Linux refuses thread names over 15 characters, so longer ones are cut.
  pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
      // Empty here means stopping; queued tasks run first.
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Runs unlocked, so a task may call async().
    task();
  }
}

}  // namespace mosaro::platform
