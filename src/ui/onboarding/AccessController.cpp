#include "ui/onboarding/AccessController.h"

#include <QDebug>

#include <nlohmann/json.hpp>

namespace mosaro::ui {

void AccessController::start() {
  std::optional<std::string> step;
  try {
    if (auto bytes = folder_.read(kFile)) {
      const auto value = nlohmann::json::parse(*bytes, nullptr, /*allow_exceptions=*/false);
      if (value.is_object()) {
        const auto member = value.find("onboarding");
        if (member != value.end() && member->is_string()) step = member->get<std::string>();
      }
    }
  } catch (const std::exception&) {
    // An unreadable file counts as no step.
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

void AccessController::save() const {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  if (step_) object["onboarding"] = *step_;
  try {
    folder_.replace(kFile, object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  } catch (const std::exception& error) {
    qDebug().noquote() << QString::fromStdString("Mosaro: could not write " + folder_.fileFor(kFile) + ": " + error.what());
  }
}

}  // namespace mosaro::ui
