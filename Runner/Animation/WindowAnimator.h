#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Animation/GlideGeometry.h"
#include "Animation/PictureTaker.h"
#include "Engine/OverlayComponents.h"
#include "Engine/ShellComponents.h"
#include "Engine/WindowAnimator.h"
#include "common/Timer.h"
#include "platform/Subscription.h"

namespace mosaro::platform {
class Platform;
}

namespace mosaro::animation {

class Overlay;

// Pictures taken ahead of a move.
struct Prepared {
  struct Background {
    QImage image;
    Rect region;  // global top-left points
  };
  double taken = 0;                         // media time when stored
  FrameMap frames;                          // on-screen frame of each pictured window when pictured
  std::map<std::uint32_t, QImage> images;   // by window number
  std::map<std::uint32_t, Background> backgrounds;  // by display number, without the pictured windows
};

// Carries out batches of window moves: glides them with pictures of the windows in click-through
// overlays when it can, else moves them at once; takes pictures ahead of a move; covers a window whose
// size is probed with a frozen picture of its screen. Main thread.
class WindowAnimator final : public host::WindowAnimator {
 public:
  using MainWindowSource = std::function<std::shared_ptr<host::HostWindow>()>;

  // Pictures taken ahead are kept this long (media seconds).
  static constexpr double kPreparedLife = 60;

  WindowAnimator(platform::Platform& platform, host::DesktopOverlays& overlays, MainWindowSource mainWindow);
  ~WindowAnimator() override;

  void apply(const std::vector<host::WindowMove>& moves, const std::optional<host::Choreography>& choreography,
             std::function<void(const host::WindowMove&)> move,
             std::function<std::optional<platform::Rect>(const host::WindowMove&)> frame,
             std::function<void()> done) override;
  // Drops the pictures held and pictures these windows and their desktops anew.
  void prepare(const std::vector<std::uint32_t>& windowNumbers) override;
  // With animation on, returns at once and runs `body` later under a frozen picture of the window's
  // screen (or plainly when none can be had); otherwise runs `body` before returning. Exactly once.
  void covering(std::int32_t pid, std::uint32_t wid, const platform::Rect& frame, std::function<void()> body) override;

  // Ends a running glide at once: its overlays go and its click monitor with them; the glide stops at
  // its next look at `cancelled`. `busy` falls back only when the glide returns.
  void finish();
  // The glide itself; `returned` runs when it is over.
  void animate(const std::vector<host::WindowMove>& moves, const std::optional<host::Choreography>& choreography,
               std::function<void(const host::WindowMove&)> move,
               std::function<std::optional<platform::Rect>(const host::WindowMove&)> frame, std::function<void()> returned);

  // The screen that shows most of `r`; none without screens.
  static std::optional<platform::Screen> screenContaining(platform::Screens& screens, const Rect& r);

  // --- State, read by tests; written here and by the glide.
  bool busy = false;
  std::optional<Prepared> prepared;
  std::optional<std::uint64_t> preparing;
  std::vector<std::shared_ptr<Overlay>> live;
  bool cancelled = false;
  std::optional<platform::Subscription> clickMonitor;

  // --- For the glide
  platform::Platform& platform() { return platform_; }
  host::DesktopOverlays& overlays() { return overlays_; }
  PictureTaker& pictures() { return pictures_; }
  std::shared_ptr<host::HostWindow> mainWindow() const { return mainWindow_ ? mainWindow_() : nullptr; }
  const std::shared_ptr<bool>& alive() const { return alive_; }
  // Installs the monitor that ends the glide on a click of another program's window.
  void watchClicks();

 private:
  // Whether pictures may be taken and shown: capture access, a picture service and the widget toolkit.
  bool canPicture();
  void drop();

  platform::Platform& platform_;
  host::DesktopOverlays& overlays_;
  MainWindowSource mainWindow_;
  PictureTaker pictures_;
  std::uint64_t nextPass_ = 1;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mosaro::animation
