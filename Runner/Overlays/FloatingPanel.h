#pragma once

#include <QRegion>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/Timer.h"
#include "platform/Geometry.h"
#include "platform/Subscription.h"

namespace mosaro::platform {
class Platform;
}

namespace mosaro::host {

// The base of every panel the host shows outside its own window: a frameless top-level widget that never
// takes the keyboard focus nor activates the program, placed in global top-left points, ordered among the
// host's other panels by level, faded by its alpha, and shown on every desktop, on the one shown when it
// appears, or pinned by its owner (through Desktops::pin with windowNumber()).
//
// Translucency: with a compositor the panel has an alpha channel and its alpha is the window's opacity.
// Without one, transparent pixels would show black, so only paintedShape() is shown, opaquely, and an
// alpha of at most 0.05 shows nothing; fades keep their timing and completions either way. Main thread.
class FloatingPanel : public QWidget {
 public:
  // Window levels used by the host, lowest first.
  static constexpr int kFloatingLevel = 3;
  static constexpr int kGlideLevel = 100;
  static constexpr int kPopUpLevel = 101;
  static constexpr int kCoverLevel = 1000;
  // Any coordinate or size beyond this many points is cut to it.
  static constexpr double kMaxCoordinate = 1e6;

  // On which desktops the panel shows.
  enum class Placement { allDesktops, currentDesktop, pinned };

  FloatingPanel(std::shared_ptr<platform::Platform> platform, int level);
  ~FloatingPanel() override;

  platform::Platform& platform() const { return *platform_; }
  const std::shared_ptr<platform::Platform>& sharedPlatform() const { return platform_; }

  // --- Geometry
  // Coordinates within ±1e6 points, sizes within 0..1e6; what is not a number reads as 0.
  static platform::Rect clamped(const platform::Rect& rect);
  // Places the panel over `topLeft` (global top-left points), clamped.
  void setFrame(const platform::Rect& topLeft);
  // The frame as placed, global top-left points.
  platform::Rect frame() const { return frame_; }
  // How many of the platform's pixels one of Qt's units of this panel's content covers where it stands.
  double pixelsPerUnit() const;

  // --- Order
  int level() const { return level_; }
  void setLevel(int level);
  // Shows the panel without activating the program, above the host's other panels of its level and
  // below those of higher levels.
  void orderFront();
  void orderOut();
  bool isOrderedIn() const { return isVisible(); }
  // The host's panels ordered in now, from the bottom up.
  static std::vector<FloatingPanel*> stackingOrder();

  // --- Alpha
  // The alpha set or faded to.
  double alpha() const { return alpha_; }
  // The alpha shown now, midway through a fade.
  double shownAlpha() const;
  // Sets the alpha at once; a running fade stops (its completion still runs when it would have ended).
  void setAlpha(double alpha);
  // Fades from the alpha shown now to `alpha`, evenly over `seconds`; `completion` runs on the main loop
  // when the fade ends (right after this call for no time).
  void fadeTo(double alpha, double seconds, std::function<void()> completion = {});
  // Fades to 0 and orders the panel out at the end, unless another fade or alpha came since; then runs
  // `completion`.
  void fadeOut(double seconds, std::function<void()> completion = {});

  // --- Behaviour
  void setPlacement(Placement placement);
  Placement placement() const { return placement_; }
  // A click-through panel lets the pointer reach what lies below it.
  void setClickThrough(bool on);
  bool clickThrough() const { return clickThrough_; }
  // A see-through panel over a whole screen asks, as each show begins, to be a pixel narrower and then
  // whole again. xcompmgr decides on a shadow for a window configured before its first map from a mode
  // it has not read yet and keeps it once the window shows: the window manager's new frame of such a
  // panel would darken the whole screen under it. A change of size makes it decide again.
  void setResizedAfterShow(bool on) { resizedAfterShow_ = on; }
  // A panel that answers its own presses (a toast card): pressing it leaves the tray panel open.
  void setKeepsTrayPanel(bool on) { keepsTrayPanel_ = on; }
  bool keepsTrayPanel() const { return keepsTrayPanel_; }
  // The ordered-in panel that keeps the tray panel open and takes presses at `topLeft` (global top-left
  // points), or null.
  static FloatingPanel* keepingTrayPanelAt(platform::Point topLeft);
  // The panel's window number, making its window when it has none yet.
  std::uint32_t windowNumber();
  // Whether a compositor blends the panel with what lies below it.
  bool compositing() const;
  // A press on the panel ended (released or abandoned): a window owed to a compositor that came or went
  // while it was held is made now.
  void pressEnded();
  // Waits until the window system has taken every request the widget toolkit sent so far, so that the
  // backend, which speaks on a connection of its own, finds the toolkit's windows there. Runs no events
  // meanwhile: no timer, task or input can reach the caller's walks from inside this call.
  static void reachServer();

 protected:
  // The part of the panel its painting covers, in widget pixels: what shows without a compositor. The
  // whole panel by default.
  virtual QRegion paintedShape() const;
  // Subclasses call this when paintedShape() changed.
  void shapeChanged();
  // The host's appearance changed: resolve colours again.
  virtual void appearanceChanged() {}
  // A compositor came or went (compositing() tells which): what is drawn for one may change.
  virtual void compositorChanged() {}
  // Whether a press on the panel is under way (a handle being dragged). The pointer's grab belongs to the
  // window: while it holds, the window is not made again for a compositor; pressEnded() makes it.
  virtual bool holdsPress() const { return false; }

  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  struct Fade {
    double from = 1, to = 1, begin = 0, duration = 0;
  };
  // Where the toolkit is asked to put the window for frame_.
  QRect asked() const;
  // Asks the toolkit for asked() and puts the window on frame_'s pixels.
  void place(const QRect& target);
  // Puts the window on frame_'s pixels where the toolkit's whole units miss them, or `always`; `again`
  // after the toolkit was asked anew, else only when those pixels changed.
  void placeOnPixels(bool again, bool always = false);
  void applyAlpha();
  void applyHints();
  // Before each show: the window manager decides on floating as it takes the window in.
  void keepFloating();
  void applyInputShape();
  // Sends the window a pixel narrower and then at its width again, behind the requests that show it.
  void resizeOnceShown();
  void compositingChanged();
  // Makes the window again when the compositor's presence no longer matches its alpha channel.
  void remake();
  // Blended by a compositor through the window's alpha channel, rather than cut to paintedShape().
  bool blended() const;
  void stopFade();
  static void restack();

  std::shared_ptr<platform::Platform> platform_;
  int level_;
  std::uint64_t raisedAt_ = 0;
  platform::Rect frame_;
  // The geometry last asked of the toolkit, in its units.
  QRect askedOf_;
  // The root pixels the window was last put on where the toolkit's units miss them.
  std::optional<QRect> pixels_;
  // Asked for a place and not yet found elsewhere: the window manager may still place it on its own as
  // it takes it, and the news of an earlier place may come after the request for this one.
  bool unconfirmed_ = false;
  // A compositor came or went while a press held the window: it is made again when the press ends.
  bool remakeOwed_ = false;
  Placement placement_ = Placement::currentDesktop;
  bool clickThrough_ = false;
  bool keepsTrayPanel_ = false;
  bool resizedAfterShow_ = false;
  double alpha_ = 1;
  std::optional<Fade> fade_;
  std::uint64_t fadeGeneration_ = 0;
  Timer fadeTicks_;
  platform::Subscription compositingWatch_;
  platform::Subscription appearanceWatch_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mosaro::host
