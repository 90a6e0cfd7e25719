/*
 * Loads the onboarding step from a JSON file, keeps it in memory and writes it back when it
 * changes. start() notifies only if the step it read differs from the one held, and
 * setOnboardingStep() tries the write before it notifies. save() also serves the retry timer, and
 * always writes the step held at that moment.
 */
#include "ui/onboarding/AccessController.h"

#include <QDebug>
#include <QTimer>
#include <algorithm>

#include <nlohmann/json.hpp>

namespace mosaro::ui {

AccessController::AccessController(DataFolder folder, std::chrono::milliseconds firstRetry)
    : folder_(std::move(folder)), firstRetry_(firstRetry), retryDelay_(firstRetry) {}

AccessController::~AccessController() = default;

void AccessController::retryLater() {
  if (!retry_) {
    retry_ = std::make_unique<QTimer>();
    retry_->setSingleShot(true);
    QObject::connect(retry_.get(), &QTimer::timeout, [this] { save(); });
  }
  // A running timer keeps its time, so a failed save in between neither postpones the next try nor
  // doubles the delay. From 5 seconds the waits are 5, 10, 20, 40 and then 60.
  if (retry_->isActive()) return;
  retry_->start(retryDelay_);
  retryDelay_ = std::min(retryDelay_ * 2, std::chrono::milliseconds(std::chrono::minutes(1)));
}

void AccessController::start() {
  std::optional<std::string> step;
  unreadable_.reset();
  try {
    if (auto bytes = folder_.read(kFile)) {
      const auto value = nlohmann::json::parse(*bytes, nullptr, /*allow_exceptions=*/false);
      if (value.is_object()) {
        const auto member = value.find("onboarding");
        if (member != value.end() && member->is_string()) step = member->get<std::string>();
      } else {
        unreadable_ = value.is_discarded() ? "not valid JSON" : "not a JSON object";
      }
    }
  } catch (const std::exception& error) {
    // An unreadable file counts as no step.
    unreadable_ = error.what();
  }
  if (step == step_) return;
  step_ = std::move(step);
  changes_.notify();
}

void AccessController::setOnboardingStep(const std::string& step) {
  if (step_ == step) return;
  step_ = step;
  save();
  changes_.notify();
}

void AccessController::save() {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  if (step_) object["onboarding"] = *step_;
  try {
    const auto kind = unreadable_ ? folder_.kindOf(kFile) : DataFolder::Kind::missing;
    if (kind != DataFolder::Kind::missing && kind != DataFolder::Kind::folder) {
      const std::string aside = DataFolder::asideName(kFile, folder_.moveAside(kFile));
      qDebug().noquote() << QString::fromStdString("Mosaro: " + std::string(kFile) + " could not be read (" +
                                                   unreadable_->substr(0, 300) + "): moved to " + aside);
    }
    // Cleared only after the move: if moveAside() throws, the file is not replaced and the next
    // save tries the move again.
    unreadable_.reset();
    // Invalid UTF-8 in the step is written as the replacement character; by default dump() would
    // throw.
    folder_.replace(kFile, object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  } catch (const std::exception& error) {
    const std::string line = "Mosaro: could not write " + folder_.fileFor(kFile) + ": " + error.what();
    if (line != failureLogged_) qDebug().noquote() << QString::fromStdString(line);
    failureLogged_ = line;
    // Only a failure that carries a system error code is retried by the timer; others wait for the
    // next change of step.
    const auto* refused = dynamic_cast<const StoreError*>(&error);
    if (refused && refused->systemError() != 0) retryLater();
    return;
  }
  failureLogged_.clear();
  retryDelay_ = firstRetry_;
  if (retry_) retry_->stop();
}

}  // namespace mosaro::ui
