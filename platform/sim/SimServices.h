/*
 * Puts the platform's service interfaces on top of one simulated desktop, so that code written
 * against Workspace, Screens, Input and the others can run without a real window system. The
 * classes declared here hold no data beyond a reference to that SimDesktop. Two views built on the
 * same desktop therefore share its state, which is how a change made through one service can be
 * seen through another. Build the desktop first and destroy it last, because nothing here owns it
 * or extends its life.
 */
#pragma once

#include "platform/Input.h"
#include "platform/Preferences.h"
#include "platform/Screens.h"
#include "platform/Spaces.h"
#include "platform/SystemFacts.h"
#include "platform/WindowConstraints.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "platform/sim/SimDesktop.h"

namespace mosaro::platform::sim {

// The services of the sim backend other than accessibility, each a thin view of one SimDesktop.

class SimWorkspace final : public Workspace {
 public:
  // Explicit, so that a SimDesktop is not silently turned into a service where one is expected.
  // The constructor binds the reference and does nothing else, so creating several views of a
  // desktop costs next to nothing.
  explicit SimWorkspace(SimDesktop& desktop) : desktop_(desktop) {}
  std::vector<RunningApplication> runningApplications() override;
  std::optional<RunningApplication> runningApplication(std::int32_t pid) override;
  std::optional<RunningApplication> frontmostApplication() override;
  bool activate(std::int32_t pid) override;
  bool hide(std::int32_t pid) override;
  bool unhide(std::int32_t pid) override;
  std::optional<std::string> urlForApplication(const std::string& bundleIdentifier) override;
  bool openURL(const std::string& url) override;
  // The caller has to keep the returned Subscription, since it is the one handle this call gives
  // back for the observer.
  Subscription addObserver(WorkspaceEvent event, Handler handler) override;
  std::vector<std::string> applicationFolders() override;
  std::vector<std::string> applicationsIn(const std::string& folder) override;
  std::optional<ApplicationBundle> applicationBundle(const std::string& path) override;
  std::optional<std::vector<std::uint8_t>> iconPNG(const std::string& path, int size) override;

 private:
  // A reference and not a copy: the view must not outlive the desktop, and it cannot be assigned
  // to look at another one.
  SimDesktop& desktop_;
};

class SimWindowServer final : public WindowServer {
 public:
  explicit SimWindowServer(SimDesktop& desktop) : desktop_(desktop) {}
  std::optional<std::vector<WindowListEntry>> windowList(std::uint32_t options) override;

 private:
  SimDesktop& desktop_;
};

class SimScreens final : public Screens {
 public:
  explicit SimScreens(SimDesktop& desktop) : desktop_(desktop) {}
  std::vector<Screen> screens() override;
  Subscription onParametersChanged(Task handler) override;

 private:
  SimDesktop& desktop_;
};

class SimInput final : public Input {
 public:
  explicit SimInput(SimDesktop& desktop) : desktop_(desktop) {}
  Point mouseLocation() override;
  std::uint32_t pressedMouseButtons() override;
  std::uint64_t modifierFlags() override;
  bool postKey(const KeyEvent& event, std::optional<std::int32_t> toPid) override;
  // Nothing returned is a different answer from a Subscription, so callers must test the result
  // before they store it.
  std::optional<Subscription> addGlobalMonitor(std::uint64_t mask,
                                               std::function<void(const InputEvent&)> handler) override;
  double idleSeconds() override;
  std::unique_ptr<EventTap> createEventTap(std::uint64_t mask, EventTapHandler handler) override;

 private:
  SimDesktop& desktop_;
};

class SimPreferences final : public Preferences {
 public:
  explicit SimPreferences(SimDesktop& desktop) : desktop_(desktop) {}
  std::optional<PreferenceValue> value(const std::string& domain, const std::string& key) override;
  void setValue(const std::string& domain, const std::string& key, const PreferenceValue& value) override;
  void removeValue(const std::string& domain, const std::string& key) override;

 private:
  SimDesktop& desktop_;
};

class SimSystemFacts final : public SystemFacts {
 public:
  explicit SimSystemFacts(SimDesktop& desktop) : desktop_(desktop) {}
  std::int32_t processId() override;
  std::optional<MemoryFootprint> memoryFootprint() override;
  std::optional<std::string> bundleValue(const std::string& key) override;
  // The running program's, unless a test set others.
  std::string bundlePath() override;
  std::string helperPath() override;
  std::vector<Mount> mounts() override;
  bool screenCaptureAllowed() override;
  void requestScreenCapture() override;
  bool loginItemSupported() override;
  bool loginItemEnabled() override;
  // The result tells success from failure; `error` is a plain reference, so a caller has to supply
  // a string even when it does not care for the reason.
  bool setLoginItem(bool on, std::string& error) override;

 private:
  SimDesktop& desktop_;
};

class SimSpaces final : public Spaces {
 public:
  explicit SimSpaces(SimDesktop& desktop) : desktop_(desktop) {}
  std::optional<std::vector<DisplaySpaces>> managedDisplaySpaces() override;
  std::optional<std::vector<std::int64_t>> spacesForWindow(std::uint32_t wid) override;
  // Space ids are unsigned here but signed in what spacesForWindow returns. An id passed from one
  // to the other is converted, and a negative one would turn into a very large number.
  void moveWindowsToSpace(const std::vector<std::uint32_t>& wids, std::uint64_t spaceId) override;

 private:
  SimDesktop& desktop_;
};

class SimWindowConstraints final : public WindowConstraints {
 public:
  explicit SimWindowConstraints(SimDesktop& desktop) : desktop_(desktop) {}
  std::optional<SizeLimits> limits(std::uint32_t wid) override;

 private:
  SimDesktop& desktop_;
};

}  // namespace mosaro::platform::sim
