#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/Timer.h"
#include "model/LayoutTemplate.h"
#include "ui/onboarding/OnboardingPages.h"
#include "ui/views/ControllerView.h"

namespace mosaro {
struct WindowInfo;
}

namespace mosaro::kit {
class DialogFrame;
class PushButton;
}  // namespace mosaro::kit

namespace mosaro::ui {

class AccessController;
class AccountWindows;

// The first preset's template for the open applications, in their order: one app alone, two side by
// side, three or more around a wide centre (the second app left, the first in the centre, the rest
// right). None without apps.
struct TemplatePlan {
  LayoutTemplate layoutTemplate;
  std::vector<std::vector<std::string>> zones;
  bool operator==(const TemplatePlan&) const = default;
};
std::optional<TemplatePlan> templatePlan(const std::vector<std::string>& apps);
// The applications for the template: the focused window's first, then every window's in list order,
// each once, the program's own left out.
std::vector<std::string> templateApps(const std::optional<WindowInfo>& focused, const std::vector<WindowInfo>& windows);

// The onboarding wizard in the dialog window: six pages that slide, the step dots and the step's
// buttons. It starts at the stored step and stores every step it goes to; its choices live as long as
// the view, which the dialog keeps while it shows the wizard.
class OnboardingView final : public ControllerView {
 public:
  static constexpr std::chrono::milliseconds kPollInterval{1500};

  OnboardingView(MosaroController& controller, AccessController& access, AccountWindows& windows,
                 QWidget* parent = nullptr);
  ~OnboardingView() override;

  OnboardingStep step() const { return _step; }
  PresetMode mode() const { return _mode; }
  bool launchAtLogin() const { return _launchAtLogin; }
  bool polling() const { return _poll.active(); }
  kit::DialogFrame* frame() const { return frame_; }
  onboarding::PageStrip* pages() const { return pages_; }
  onboarding::Dots* dots() const { return dots_; }
  // The footer's buttons: the quiet one at the left (hidden when the step has none) and the primary one.
  kit::PushButton* secondaryButton() const { return secondary_; }
  kit::PushButton* primaryButton() const { return primary_; }

 protected:
  void sync() override;

 private:
  void _go(OnboardingStep step);
  void _pollRecording();
  void _makePreset();
  void _applyTemplate();
  void refreshPage(onboarding::WizardPage& page) const;
  void syncFooter();
  void syncTopBar();

  AccessController& access_;
  AccountWindows& windows_;
  OnboardingStep _step = OnboardingStep::welcome;
  PresetMode _mode = PresetMode::smart;
  bool _launchAtLogin = true;
  Timer _poll;
  onboarding::PageState state_;
  onboarding::PageActions actions_;
  kit::DialogFrame* frame_;
  onboarding::PageStrip* pages_;
  onboarding::Dots* dots_;
  kit::PushButton* secondary_;
  kit::PushButton* primary_;
  bool languageShown_ = false;
};

}  // namespace mosaro::ui
