#pragma once

#include <string>

namespace mosaro::platform {

// An update found in the feed: its version as shown to users and its build number.
struct UpdateItem {
  std::string displayVersion;
  std::string build;
};

// What the update framework asks of the program about the update windows it would show. Main thread.
class UpdateWindowsDelegate {
 public:
  virtual ~UpdateWindowsDelegate() = default;
  // Whether the program reminds the user gently of updates that scheduled checks find.
  virtual bool supportsGentleReminders() = 0;
  // Whether the framework may show an update found by a scheduled check at once; `immediateFocus` says
  // whether its window would come into immediate focus.
  virtual bool shouldHandleShowingUpdate(const UpdateItem& update, bool immediateFocus) = 0;
  // The update is about to be shown; `handledByFramework` false leaves the showing to the program.
  virtual void willHandleShowingUpdate(bool handledByFramework, const UpdateItem& update) = 0;
  // The user has given the update their attention.
  virtual void didGiveUserAttention(const UpdateItem& update) = 0;
};

// The framework that checks a signed update feed on its own schedule, downloads and installs updates and
// shows its own windows. Main thread.
class UpdateFramework {
 public:
  virtual ~UpdateFramework() = default;
  // Starts updating at once; `delegate` answers for the update windows and must outlive the framework.
  virtual void start(UpdateWindowsDelegate* delegate) = 0;
  // A check the user asked for; the framework shows the result in its own windows.
  virtual void checkForUpdates() = 0;
};

}  // namespace mosaro::platform
