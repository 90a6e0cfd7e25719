#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "ui/kit/Accessible.h"
#include "ui/onboarding/OnboardingArt.h"
#include "ui/onboarding/OnboardingControls.h"

class QVBoxLayout;

namespace mosaro::ui {

// The wizard's steps in their order; stored by name.
enum class OnboardingStep { welcome, access, record, preset, gestures, done };
inline constexpr std::array<OnboardingStep, 6> kOnboardingSteps = {OnboardingStep::welcome, OnboardingStep::access,
                                                                   OnboardingStep::record,  OnboardingStep::preset,
                                                                   OnboardingStep::gestures, OnboardingStep::done};

std::string_view stepName(OnboardingStep step);
// The step of a stored name; none for anything else.
std::optional<OnboardingStep> stepNamed(std::string_view name);
inline int stepIndex(OnboardingStep step) { return static_cast<int>(step); }

namespace onboarding {

// What the pages show.
struct PageState {
  bool trusted = false;
  bool recordingAllowed = false;
  PresetMode mode = PresetMode::smart;
  bool launchAtLogin = true;
  // Labels of the hot keys another program holds ("Ctrl+Alt+←"), as the controller lists them.
  std::vector<std::string> refusedHotkeys;
};

// What the pages' own controls do.
struct PageActions {
  std::function<void()> openAccessSettings;
  std::function<void(PresetMode)> chooseMode;
  std::function<void(bool)> setLaunchAtLogin;
  // The menu bar's clock text for now.
  std::function<QString()> clock;
};

// One page of the wizard: a vertically scrolling, centred column with 72 points of space at its sides; a
// page narrower than the dialog's own width gives up that space (down to 4), and then draws its pictures
// smaller, before it scrolls sideways.
// A page that is not the current one takes no input and is left out for screen readers.
class WizardPage : public QWidget, public kit::AccessibleWidget {
 public:
  WizardPage(OnboardingStep step, QWidget* parent);

  OnboardingStep step() const { return step_; }
  void setCurrent(bool current);
  bool current() const { return current_; }
  // Brings texts and controls in line with the state and the language.
  virtual void refresh(const PageState& state) = 0;
  kit::AccessibleFacts accessibleFacts() const override;

  static WizardPage* make(OnboardingStep step, const PageActions& actions, QWidget* parent);

 protected:
  QVBoxLayout* column() const { return column_; }
  // The scrolling area's visible part, which the column fills.
  QWidget* viewport() const { return viewport_; }
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Makes the page's pictures no wider than `width`, the column's room between its sides.
  virtual void fitPictures(int /*width*/) {}

 private:
  OnboardingStep step_;
  QWidget* viewport_;
  QVBoxLayout* column_;
  bool current_ = true;
};

// The wizard's body: the pages side by side, each as large as the strip, the page at position i
// standing at x = (i - v) x width. v eases to the current position over 600 ms from where it stands;
// only the pages with |i - v| < 1 exist.
class PageStrip final : public QWidget {
 public:
  static constexpr int kSlideMs = 600;
  using Make = std::function<WizardPage*(OnboardingStep step, QWidget* parent)>;

  PageStrip(int current, Make make, QWidget* parent = nullptr);

  void setCurrent(int index);
  int currentIndex() const { return current_; }
  double position() const { return slide_.value(); }
  EasedValue& slide() { return slide_; }
  // The page of `step` when it exists.
  WizardPage* page(OnboardingStep step) const;
  std::vector<WizardPage*> pages() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  Make make_;
  int current_;
  std::array<WizardPage*, kOnboardingSteps.size()> pages_{};
  EasedValue slide_;
};

}  // namespace onboarding
}  // namespace mosaro::ui
