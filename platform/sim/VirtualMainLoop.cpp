#include "platform/sim/VirtualMainLoop.h"

namespace mosaro::platform::sim {
namespace {

class PostingQueue final : public SerialQueue {
 public:
  explicit PostingQueue(VirtualScheduler& scheduler) : scheduler_(scheduler) {}
  void async(Task task) override { scheduler_.post(std::move(task)); }

 private:
  VirtualScheduler& scheduler_;
};

}  // namespace

void VirtualMainLoop::runSync(const Task& task) { runSyncByPosting(*this, task); }

std::unique_ptr<SerialQueue> VirtualMainLoop::makeSerialQueue(const std::string&) {
  return std::make_unique<PostingQueue>(scheduler_);
}

}  // namespace mosaro::platform::sim
