#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "controller/ChangeNotifier.h"
#include "store/DataFolder.h"

class QTimer;

namespace mosaro::ui {

// Remembers how far the onboarding got, in account.json of the data folder. Loop thread only.
class AccessController {
 public:
  static constexpr const char* kFile = "account.json";

  // A write the system refused (a full or read-only disk) is tried again after `firstRetry`, then after
  // twice as long each time up to a minute, so that a finished onboarding is not shown again at the
  // next start once the disk takes the file.
  explicit AccessController(DataFolder folder, std::chrono::milliseconds firstRetry = std::chrono::seconds(5));
  ~AccessController();
  AccessController(const AccessController&) = delete;
  AccessController& operator=(const AccessController&) = delete;

  // Reads the stored step. A missing, unreadable or malformed file, or a member that is not a text,
  // counts as no step; a file that could not be read is moved aside (and logged) before the next save
  // replaces it.
  void start();

  const std::optional<std::string>& onboardingStep() const { return step_; }
  // Stores the step and notifies; the same step again does neither. A failed write is logged once and
  // the step stays in memory, written by the next change or the next try.
  void setOnboardingStep(const std::string& step);
  bool done() const { return step_ && *step_ == "done"; }

  [[nodiscard]] Subscription listen(ChangeNotifier::Listener listener) { return changes_.listen(std::move(listener)); }
  const DataFolder& folder() const { return folder_; }

 private:
  void save();
  void retryLater();

  DataFolder folder_;
  std::optional<std::string> step_;
  // Why the file that is there could not be read; the next save keeps it aside first.
  mutable std::optional<std::string> unreadable_;
  ChangeNotifier changes_;
  std::chrono::milliseconds firstRetry_;
  std::chrono::milliseconds retryDelay_;
  std::unique_ptr<QTimer> retry_;
  std::string failureLogged_;  // the last failure logged; empty after a write
};

}  // namespace mosaro::ui
