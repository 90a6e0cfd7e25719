/*
 * Plays the update framework's side of the talk with its delegate, remembering the latest update
 * for giveAttention; before start, found updates are dropped.
 */
#include "platform/sim/SimUpdates.h"

namespace mosaro::platform::sim {

void SimUpdateFramework::start(UpdateWindowsDelegate* delegate) { delegate_ = delegate; }

void SimUpdateFramework::findUpdate(const UpdateItem& update, bool immediateFocus) {
  if (!delegate_) return;
  last_ = update;
  const bool gentle = delegate_->supportsGentleReminders();
  // A delegate without gentle reminders is not asked, and the framework shows the update.
  const bool showNow = !gentle || delegate_->shouldHandleShowingUpdate(update, immediateFocus);
  delegate_->willHandleShowingUpdate(showNow, update);
  if (showNow) shown_.push_back(update);
}

void SimUpdateFramework::giveAttention() {
  if (delegate_) delegate_->didGiveUserAttention(last_);
}

}  // namespace mosaro::platform::sim
