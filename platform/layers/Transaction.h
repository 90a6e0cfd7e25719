#pragma once

#include <memory>

#include "common/Timer.h"

namespace mosaro::platform {
class MainLoop;
}

namespace mosaro::layers {

// The loop layer animations run on: its clock is the media clock and transaction completions run on it.
// The host sets its main loop here once it has one; tests set a virtual one. Main thread.
void setMainLoop(std::shared_ptr<platform::MainLoop> loop);
platform::MainLoop* mainLoop();

// Media time: the main loop's clock in seconds (the steady clock before a loop is set).
double mediaTime();

// Groups changes of layers. Nothing animates implicitly, so a transaction only gathers the animations
// added while it is open to run a completion once the last of them ends. Transactions nest; an inner
// transaction's animations count for the outer one too. Main thread.
class Transaction {
 public:
  static void begin();
  // Runs the completion of the transaction opened last on the main loop: when the last animation added
  // in it ends on the media clock, or right after commit when none was added. Without an open
  // transaction it does nothing.
  static void commit();
  // The completion of the transaction opened last (replacing an earlier one).
  static void setCompletion(Task completion);
  // Paints at once every canvas with changes not yet painted, as the system's flush draws the pending
  // transaction before windows move under an overlay.
  static void flush();

  // Called by layers: an animation ending at `endTime` was added.
  static void animationAdded(double endTime);
};

// Opens a transaction for the scope; the completion runs as Transaction::commit says.
class TransactionScope {
 public:
  explicit TransactionScope(Task completion = {});
  ~TransactionScope();
  TransactionScope(const TransactionScope&) = delete;
  TransactionScope& operator=(const TransactionScope&) = delete;
};

}  // namespace mosaro::layers
