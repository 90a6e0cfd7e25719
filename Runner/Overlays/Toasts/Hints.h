#pragma once

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Overlays/Toasts/HintPanel.h"
#include "common/Timer.h"
#include "platform/Geometry.h"

namespace mosaro::host {

// The one hint shown next to the pointer at a time. It goes after 8 s, or when hidden or replaced by a
// hint of another id; only a press of its button tells `onDone`. Main thread.
class Hints {
 public:
  static constexpr double kShown = 8;
  static constexpr double kFadeIn = 0.15;
  static constexpr double kFadeOut = 0.12;

  // The process-wide controller, made on first use and never destroyed.
  static Hints& shared();
  Hints() = default;
  ~Hints();
  Hints(const Hints&) = delete;
  Hints& operator=(const Hints&) = delete;

  // Told the hint's id after its button was pressed and the hint hidden.
  std::function<void(const std::string& id)> onDone;

  // Shows the hint on `platform` with its nib under the pointer (global top-left points); a hint of the
  // same id already shown stays as it is, with its place and time.
  void show(std::shared_ptr<platform::Platform> platform, const std::string& id, const std::string& text,
            const std::optional<std::string>& key, const std::string& counter, const std::string& button,
            platform::Point pointer);
  // Fades the shown hint out; no report.
  void hide();

  HintPanel* panel() const { return panel_.data(); }

 private:
  QPointer<HintPanel> panel_;
  Timer timer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mosaro::host
