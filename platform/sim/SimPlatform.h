#pragma once

#include <memory>

#include "platform/Platform.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimHotkeys.h"
#include "platform/sim/SimPanelWindows.h"
#include "platform/sim/SimPictures.h"
#include "platform/sim/SimServices.h"
#include "platform/sim/SimUpdates.h"

namespace mosaro::platform::sim {

// The simulated backend: every service over one SimDesktop, on the given main loop (a virtual clock in
// tests, Qt's loop when the whole program runs on it).
class SimPlatform final : public Platform {
 public:
  explicit SimPlatform(std::shared_ptr<MainLoop> loop);
  ~SimPlatform() override;

  SimDesktop& desktop() { return *desktop_; }
  // Keeps user defaults in `preferences` instead of the simulated desktop: the whole program running on
  // the simulation shares its defaults with the other programs of ours through files.
  void usePreferences(std::unique_ptr<Preferences> preferences) { sharedPreferences_ = std::move(preferences); }
  SimPanelWindows& panels() { return panels_; }
  SimUpdateFramework& updates() { return updates_; }
  SimHotkeys& hotkeyRegistry() { return hotkeys_; }
  SimPictures& simPictures() { return pictures_; }
  // Without the framework the platform offers none, as on systems that lack it. On at first.
  void setUpdateFrameworkAvailable(bool available) { updatesAvailable_ = available; }

  std::string_view name() const override { return "sim"; }
  MainLoop& mainLoop() override { return *loop_; }
  Workspace& workspace() override { return workspace_; }
  Accessibility& accessibility() override { return accessibility_; }
  WindowServer& windowServer() override { return windowServer_; }
  Screens& screens() override { return screens_; }
  Displays& displays() override { return desktop_->displays(); }
  Input& input() override { return input_; }
  Preferences& preferences() override {
    return sharedPreferences_ ? *sharedPreferences_ : static_cast<Preferences&>(preferences_);
  }
  SystemFacts& system() override { return facts_; }
  Spaces* spaces() override { return desktop_->spacesAvailable() ? &spaces_ : nullptr; }
  WindowConstraints* windowConstraints() override {
    return desktop_->windowConstraintsAvailable() ? &constraints_ : nullptr;
  }
  PanelWindows* panelWindows() override { return &panels_; }
  UpdateFramework* updateFramework() override { return updatesAvailable_ ? &updates_ : nullptr; }
  SystemHotkeys* hotkeys() override { return &hotkeys_; }
  PictureService* pictures() override { return &pictures_; }

 private:
  std::shared_ptr<MainLoop> loop_;
  std::unique_ptr<SimDesktop> desktop_;
  SimWorkspace workspace_;
  SimAccessibility accessibility_;
  SimWindowServer windowServer_;
  SimScreens screens_;
  SimInput input_;
  SimPreferences preferences_;
  std::unique_ptr<Preferences> sharedPreferences_;
  SimSystemFacts facts_;
  SimSpaces spaces_;
  SimWindowConstraints constraints_;
  SimPanelWindows panels_;
  SimUpdateFramework updates_;
  SimHotkeys hotkeys_{*loop_};
  SimPictures pictures_;
  bool updatesAvailable_ = true;
};

// Fills an empty desktop with what a user would see on a laptop: one 1440 x 900 screen with menu bar and
// Dock, and a few applications with windows.
void furnishStandardDesktop(SimDesktop& desktop);

}  // namespace mosaro::platform::sim
