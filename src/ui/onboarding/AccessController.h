#pragma once

#include <optional>
#include <string>

#include "controller/ChangeNotifier.h"
#include "store/DataFolder.h"

namespace mosaro::ui {

// Remembers how far the onboarding got, in account.json of the data folder. Loop thread only.
class AccessController {
 public:
  static constexpr const char* kFile = "account.json";

  explicit AccessController(DataFolder folder) : folder_(std::move(folder)) {}

  // Reads the stored step. A missing, unreadable or malformed file, or a member that is not a text,
  // counts as no step; a file that could not be read is moved aside (and logged) before the next save
  // replaces it.
  void start();

  const std::optional<std::string>& onboardingStep() const { return step_; }
  // Stores the step and notifies; the same step again does neither. A failed write is logged and the
  // step stays in memory, so the next change writes again.
  void setOnboardingStep(const std::string& step);
  bool done() const { return step_ && *step_ == "done"; }

  [[nodiscard]] Subscription listen(ChangeNotifier::Listener listener) { return changes_.listen(std::move(listener)); }
  const DataFolder& folder() const { return folder_; }

 private:
  void save() const;

  DataFolder folder_;
  std::optional<std::string> step_;
  // Why the file that is there could not be read; the next save keeps it aside first.
  mutable std::optional<std::string> unreadable_;
  ChangeNotifier changes_;
};

}  // namespace mosaro::ui
