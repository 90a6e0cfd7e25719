#pragma once

#include <functional>
#include <memory>

#include "Engine/OverlayComponents.h"
#include "Engine/ShellComponents.h"
#include "Engine/WindowAnimator.h"

namespace mosaro::platform {
class Platform;
}

namespace mosaro::host {

// The components of the shell, the overlays and the animation that the engine owns.
struct EngineComponents {
  std::unique_ptr<Hotkeys> hotkeys;
  std::unique_ptr<Tray> tray;
  std::unique_ptr<MainMenu> mainMenu;
  std::unique_ptr<LinkKeys> linkKeys;
  std::unique_ptr<DisplayManager> displays;
  std::unique_ptr<WindowAnimator> animator;
  std::unique_ptr<Toasts> toasts;
  std::unique_ptr<DesktopOverlays> overlays;
  std::unique_ptr<GuardLink> guardLink;
  std::unique_ptr<Updates> updates;
};

using ComponentFactory = std::function<EngineComponents(platform::Platform&)>;

// The real overlay handles, toasts and window animator (off at first), and for the rest components that
// do the least their users may rely on: nothing is registered with the system, and the update checker is
// on only for a build with an update feed. Stand-ins until the real components exist.
EngineComponents makeMinimalComponents(platform::Platform& platform);

}  // namespace mosaro::host
