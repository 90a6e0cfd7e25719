/*
 * Runs the first-start wizard as a small state machine around _step. Footer buttons and page
 * actions change _step, _mode or _launchAtLogin and then ask for a sync; sync() copies those
 * choices and the controller's current facts into state_ and redraws pages, dots, top bar and
 * footer from it. The footer's actions are rebuilt at each sync, so what a press does follows from
 * the state last synced. _go() is the one way to another step once the view exists: it stores the
 * step and starts or stops the permission poll. Choices reach the controller only when the preset
 * step is left.
 */
#include "ui/onboarding/OnboardingView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "controller/MosaroController.h"
#include "model/AppIdentity.h"
#include "model/WindowInfo.h"
#include "strings/AccountTexts.h"
#include "strings/CurrentTexts.h"
#include "strings/LocalTime.h"
#include "ui/kit/DialogFrame.h"
#include "ui/kit/PushButton.h"
#include "ui/onboarding/AccessController.h"
#include "ui/onboarding/AccountWindows.h"
#include "ui/pages/SettingsView.h"

namespace mosaro::ui {
namespace {

using onboarding::WizardPage;

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

std::optional<TemplatePlan> templatePlan(const std::vector<std::string>& apps) {
  switch (apps.size()) {
    case 0:
      return std::nullopt;
    case 1:
      return TemplatePlan{LayoutTemplate::single, {{apps[0]}}};
    case 2:
      return TemplatePlan{LayoutTemplate::twoColumns, {{apps[0]}, {apps[1]}}};
    default:
      // With three or more applications begin() + 2 is in range, so the right zone is not empty:
      // a, b, c, d gives {b}, {a}, {c, d}.
      return TemplatePlan{LayoutTemplate::wideCenter,
                          {{apps[1]}, {apps[0]}, std::vector<std::string>(apps.begin() + 2, apps.end())}};
  }
}

std::vector<std::string> templateApps(const std::optional<WindowInfo>& focused, const std::vector<WindowInfo>& windows) {
  std::vector<std::string> apps;
  const std::string_view own = ownBundleId();
  const auto add = [&](const std::string& bundle) {
    // This is a prefix test, so an id that merely begins with the program's own is left out too,
    // as are windows without a bundle id.
    if (bundle.empty() || bundle.starts_with(own)) return;
    // A linear search keeps the order of first appearance, which decides the zones; the focused
    // window usually comes up again in the window list and is dropped here.
    if (std::find(apps.begin(), apps.end(), bundle) == apps.end()) apps.push_back(bundle);
  };
  if (focused) add(focused->bundle);
  for (const WindowInfo& window : windows) add(window.bundle);
  return apps;
}

OnboardingView::OnboardingView(MosaroController& controller, AccessController& access, AccountWindows& windows,
                               QWidget* parent)
    : ControllerView(controller, parent), access_(access), windows_(windows) {
  setObjectName(QStringLiteral("OnboardingView"));
  // Nothing is stored on the way in: the step is the one stored already.
  if (access_.onboardingStep()) _step = stepNamed(*access_.onboardingStep()).value_or(OnboardingStep::welcome);

  // Inside the constructor the plain name controller means the parameter, which these lambdas do
  // not capture; this-> reaches the accessor instead.
  actions_.openAccessSettings = act([this] {
    this->controller().requestAccess();
    this->controller().openAccessibilitySettings();
  });
  // Choosing a mode only remembers it. The sync it asks for also changes the footer, whose primary
  // label depends on the mode.
  actions_.chooseMode = guarded([this](PresetMode mode) {
    if (mode == _mode) return;
    _mode = mode;
    requestSync();
  });
  actions_.setLaunchAtLogin = guarded([this](bool on) {
    if (on == _launchAtLogin) return;
    _launchAtLogin = on;
    requestSync();
  });
  // Reads the time and the texts at each call, so the result follows the clock and the language in
  // use.
  actions_.clock = [this] {
    return q(texts().menuBarClock(toLocalTime(this->controller().loop.wallNow())));
  };

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The strip gets its pages from this factory, which hands them actions_; that is why the actions
  // are filled in above. Refreshing a page as it is made gives it state_ without waiting for the
  // next sync.
  pages_ = new onboarding::PageStrip(stepIndex(_step), [this](OnboardingStep step, QWidget* strip) {
    WizardPage* page = WizardPage::make(step, actions_, strip);
    refreshPage(*page);
    return page;
  });

  auto* footer = new QWidget();
  auto* row = new QHBoxLayout(footer);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  dots_ = new onboarding::Dots(static_cast<int>(kOnboardingSteps.size()), stepIndex(_step), footer);
  row->addWidget(dots_, 0, Qt::AlignVCenter);
  row->addStretch(1);
  // Both buttons start without label or action; syncFooter() supplies them for the step.
  secondary_ = new kit::PushButton({}, {}, kit::ButtonKind::quiet, footer);
  row->addWidget(secondary_, 0, Qt::AlignVCenter);
  primary_ = new kit::PushButton({}, {}, kit::ButtonKind::primary, footer);
  row->addWidget(primary_, 0, Qt::AlignVCenter);

  frame_ = new kit::DialogFrame(pages_, footer, nullptr, this);
  outer->addWidget(frame_);
  // A wizard resumed at the record step has not passed through _go(), so its poll has to be
  // started here.
  if (_step == OnboardingStep::record) _pollRecording();
}

OnboardingView::~OnboardingView() {
  // The timer's action asks this view for a sync, so it is stopped before the children are
  // released.
  _poll.cancel();
  releaseChildren();
}

// Fills state_ completely before anything is drawn, because the pages and syncFooter() read the
// permissions from it and not from the controller.
void OnboardingView::sync() {
  state_.trusted = controller().trusted;
  // Read afresh on every build: the permission may have come since.
  state_.recordingAllowed = controller().engine.screenCaptureAllowed();
  state_.mode = _mode;
  state_.launchAtLogin = _launchAtLogin;
  state_.refusedHotkeys = controller().hotkeyConflicts;
  syncTopBar();
  pages_->setCurrent(stepIndex(_step));
  for (WizardPage* page : pages_->pages()) refreshPage(*page);
  dots_->setIndex(stepIndex(_step));
  syncFooter();
}

void OnboardingView::refreshPage(WizardPage& page) const { page.refresh(state_); }

void OnboardingView::syncTopBar() {
  const bool wanted = _step == OnboardingStep::welcome;
  // The pill is replaced only when its presence changes, so ordinary syncs on the welcome page
  // leave the existing one in place. languageShown_ starts false, which makes the first sync on
  // that page create it.
  if (wanted == languageShown_) return;
  languageShown_ = wanted;
  frame_->setTrailing(wanted ? new LanguagePill(controller()) : nullptr);
}

void OnboardingView::syncFooter() {
  const AccountTexts& t = accountTexts();
  const auto go = [this](OnboardingStep step) { return act([this, step] { _go(step); }); };
  std::optional<QString> quiet;
  Action quietAction;
  QString label;
  Action primary;
  switch (_step) {
    case OnboardingStep::welcome:
      label = q(t.start());
      primary = go(OnboardingStep::access);
      break;
    case OnboardingStep::access:
      quiet = q(t.back());
      quietAction = go(OnboardingStep::welcome);
      label = q(t.next());
      // Without the permission primary stays an empty action, so the button carries no way
      // forward; the sync that finds trusted set attaches it.
      if (state_.trusted) primary = go(OnboardingStep::record);
      break;
    case OnboardingStep::record:
      label = q(t.next());
      // With the permission the only way on is the primary button, which also turns animation on.
      // Without it the primary action stays empty and skipping moves on, leaving the animation
      // setting as it is.
      if (state_.recordingAllowed) {
        primary = act([this] {
          controller().setAnimate(true);
          _go(OnboardingStep::preset);
        });
      } else {
        quiet = q(t.skip());
        quietAction = go(OnboardingStep::preset);
      }
      break;
    case OnboardingStep::preset:
      quiet = q(t.skip());
      // Skipping gives up the preset but not the login choice, which is handed over here just as
      // _makePreset() does.
      quietAction = act([this] {
        controller().setLaunchAtLogin(_launchAtLogin);
        _go(OnboardingStep::gestures);
      });
      label = q(_mode == PresetMode::draw ? t.openEditor() : t.arrange());
      primary = act([this] { _makePreset(); });
      break;
    case OnboardingStep::gestures:
      label = q(t.next());
      primary = go(OnboardingStep::done);
      break;
    case OnboardingStep::done:
      label = q(t.finish());
      primary = act([this] { windows_.finishOnboarding(); });
      break;
  }
  // The quiet button is reset even when it is hidden, so no action of the previous step stays
  // attached.
  secondary_->setVisible(quiet.has_value());
  secondary_->setLabel(quiet.value_or(QString()));
  secondary_->setOnPressed(quietAction);
  primary_->setLabel(label);
  primary_->setOnPressed(primary);
}

// The step is stored by name, which the constructor turns back into a step; a name it does not
// know falls back to the welcome page. The poll is stopped whatever the new step is, so it runs
// only on the record page.
void OnboardingView::_go(OnboardingStep step) {
  _step = step;
  requestSync();
  access_.setOnboardingStep(std::string(stepName(step)));
  _poll.cancel();
  _poll = Timer();
  if (step == OnboardingStep::record) _pollRecording();
}

void OnboardingView::_pollRecording() {
  // Cancelling first leaves a single timer running. A tick changes nothing itself: the sync it
  // requests reads the permission again, so a grant shows up about 1.5 seconds later at most, plus
  // the sync.
  _poll.cancel();
  _poll = controller().loop.every(kPollInterval, act([this] { requestSync(); }));
}

void OnboardingView::_makePreset() {
  MosaroController& c = controller();
  // The login choice is applied in every mode, also when a missing permission means that no
  // windows are arranged; the wizard moves on in that case too.
  c.setLaunchAtLogin(_launchAtLogin);
  switch (_mode) {
    case PresetMode::smart:
      // Runs on after the wizard has moved on.
      if (c.trusted) (void)c.autoArrange();
      break;
    case PresetMode::template_:
      if (c.trusted) _applyTemplate();
      break;
    case PresetMode::draw:
      // The editor opens on a new preset when the wizard finishes.
      break;
  }
  _go(OnboardingStep::gestures);
}

void OnboardingView::_applyTemplate() {
  MosaroController& c = controller();
  const std::optional<TemplatePlan> plan = templatePlan(templateApps(c.engine.focusedWindow(), c.engine.windows()));
  // Leaves before addLayout(), so no empty preset is added when there are no applications to
  // place.
  if (!plan) return;
  const std::string id = c.addLayout();
  Layout* layout = c.layoutById(id);
  if (!layout) return;
  // The zones are set before the change is announced and the preset applied, so both calls work on
  // the finished layout.
  layout->root = build(plan->layoutTemplate, plan->zones);
  c.layoutsChanged(LayoutsChange{id, true});
  c.applyLayout(id);
}

}  // namespace mosaro::ui
