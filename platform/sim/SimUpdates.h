#pragma once

#include <string>
#include <vector>

#include "platform/MainLoop.h"
#include "platform/UpdateFramework.h"

namespace mosaro::platform::sim {

// A scripted update framework: tests say when a scheduled check finds an update and when the user looks
// at it, and read what the program asked of it. Main thread.
class SimUpdateFramework final : public UpdateFramework {
 public:
  void start(UpdateWindowsDelegate* delegate) override;
  void checkForUpdates() override { ++userChecks_; }

  // A scheduled check found `update`; its window would or would not come into immediate focus. The
  // framework asks the delegate as the real one does, and shows the update itself when it may.
  void findUpdate(const UpdateItem& update, bool immediateFocus);
  // The user gave the update shown last their attention.
  void giveAttention();

  bool started() const { return delegate_ != nullptr; }
  int userChecks() const { return userChecks_; }
  // The updates the framework showed in its own windows.
  const std::vector<UpdateItem>& shownByFramework() const { return shown_; }

 private:
  UpdateWindowsDelegate* delegate_ = nullptr;
  int userChecks_ = 0;
  std::vector<UpdateItem> shown_;
  UpdateItem last_;
};

}  // namespace mosaro::platform::sim
