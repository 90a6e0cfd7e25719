/*
 * Builds a set of engine components in which hotkeys, tray, main menu, link keys and guard link do
 * nothing, while overlays, animator and toasts work on the given platform. MosaroEngine::install
 * falls back to makeMinimalComponents when it is given no factory. The animator and the toasts get
 * callbacks that look the engine up when called, since it does not exist yet while its components
 * are being made.
 */
#include "Animation/WindowAnimator.h"
#include "Engine/EngineComponents.h"
#include "Engine/MosaroEngine.h"
#include "Engine/NativeLog.h"
#include "Overlays/Handles/DesktopOverlayPanels.h"
#include "Overlays/Toasts/PanelToasts.h"
#include "platform/Platform.h"

namespace mosaro::host {
namespace {

class QuietHotkeys final : public Hotkeys {
 public:
  void install(std::function<void(int)> onPress) override { onPress_ = std::move(onPress); }
  // Each registration is refused, so the caller can tell that the key will not work; the stored
  // handler is never called.
  bool registerHotkey(int, int, int) override { return false; }
  void unregisterAll() override {}

 private:
  std::function<void(int)> onPress_;
};

class QuietTray final : public Tray {
 public:
  void install() override {}
};

class QuietMainMenu final : public MainMenu {
 public:
  void install() override {}
};

class QuietLinkKeys final : public LinkKeys {
 public:
  void setUp() override {}
};

// Switches nothing; tells which displays are online.
class QuietDisplayManager final : public DisplayManager {
 public:
  explicit QuietDisplayManager(platform::Displays& displays) : displays_(displays) {}
  void start() override {}
  DisplayStatus status() override {
    DisplayStatus s;
    // The conditional selects which flag to set, so one built-in and two external displays leave
    // both true.
    for (const auto& d : displays_.onlineDisplays()) (d.builtin ? s.builtinOnline : s.externalOnline) = true;
    return s;
  }

 private:
  platform::Displays& displays_;
};

class QuietGuardLink final : public GuardLink {
 public:
  void start() override {}
};

class BundleUpdates final : public Updates {
 public:
  explicit BundleUpdates(platform::SystemFacts& facts) : facts_(facts) {}
  bool isOn() const override {
    // A missing value and an empty one count alike: without both feed and key, updates are off.
    const auto feed = facts_.bundleValue(platform::BundleKey::updateFeed);
    const auto key = facts_.bundleValue(platform::BundleKey::updateKey);
    return feed && !feed->empty() && key && !key->empty();
  }
  void start() override {
    if (!isOn()) debugLog("updates: not a distribution build, not checking");
  }
  void checkNow() override {}

 private:
  platform::SystemFacts& facts_;
};


}  // namespace

EngineComponents makeMinimalComponents(platform::Platform& platform) {
  EngineComponents c;
  c.hotkeys = std::make_unique<QuietHotkeys>();
  c.tray = std::make_unique<QuietTray>();
  c.mainMenu = std::make_unique<QuietMainMenu>();
  c.linkKeys = std::make_unique<QuietLinkKeys>();
  c.displays = std::make_unique<QuietDisplayManager>(platform.displays());
  // The engine keeps the platform for as long as its components live.
  const std::shared_ptr<platform::Platform> unowned(&platform, [](platform::Platform*) {});
  // Has to be made before the animator, whose construction dereferences it. Moving the pointer
  // into the engine later leaves the object at its address.
  c.overlays = std::make_unique<DesktopOverlayPanels>(unowned);
  c.animator = std::make_unique<animation::WindowAnimator>(platform, *c.overlays, [] {
    // Must not be called while the engine is being built: shared() holds its mutex during that
    // time and would lock it again.
    const auto engine = MosaroEngine::shared();
    return engine ? engine->window.lock() : nullptr;
  });
  // The tray of the shell may take the stand-in's place: it is asked through the engine each time.
  c.toasts = std::make_unique<PanelToasts>(unowned, []() -> std::optional<platform::Rect> {
    const auto engine = MosaroEngine::shared();
    return engine && engine->tray ? engine->tray->buttonScreenRect() : std::nullopt;
  });
  c.guardLink = std::make_unique<QuietGuardLink>();
  c.updates = std::make_unique<BundleUpdates>(platform.system());
  return c;
}

}  // namespace mosaro::host
