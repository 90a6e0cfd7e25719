#pragma once

#include "Engine/ShellComponents.h"
#include "platform/Platform.h"

namespace mosaro::shell {

// The program's wrapper of the update framework. It lets the framework check on its own schedule, turns
// an update that a scheduled check finds into a quiet reminder (onReminder) unless the framework may
// show it at once, and tells when the user has looked at it (onSeen). Without an update feed and key in
// the program's bundle settings, or without a framework on this system, it stays off. Main thread.
class Updates final : public host::Updates, private platform::UpdateWindowsDelegate {
 public:
  explicit Updates(platform::Platform& platform) : platform_(platform) {}

  bool isOn() const override;
  void start() override;
  // A check the user asked for; nothing before start() or while off.
  void checkNow() override;

 private:
  bool supportsGentleReminders() override { return true; }
  bool shouldHandleShowingUpdate(const platform::UpdateItem& update, bool immediateFocus) override;
  void willHandleShowingUpdate(bool handledByFramework, const platform::UpdateItem& update) override;
  void didGiveUserAttention(const platform::UpdateItem& update) override;

  platform::Platform& platform_;
  platform::UpdateFramework* controller_ = nullptr;
};

}  // namespace mosaro::shell
