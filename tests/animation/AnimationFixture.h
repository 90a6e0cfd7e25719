#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Animation/WindowAnimator.h"
#include "PanelTestSupport.h"
#include "platform/layers/Layer.h"

namespace mosaro::animation::testing {

using host::Choreography;
using host::WindowMove;
using platform::Rect;

// The drop preview as the animator uses it: what it was asked.
class RecordingOverlays final : public host::DesktopOverlays {
 public:
  void windowsChanged() override {}
  void parkAll() override {}
  void setMissionControl(bool) override {}
  bool dragging() const override { return false; }
  void clearPreview() override { ++clears; }
  void fadeOutPreview(double seconds) override { fades.push_back(seconds); }

  int clears = 0;
  std::vector<double> fades;
};

// The program's main window as the glide reads it.
class StubMainWindow final : public host::HostWindow {
 public:
  bool isVisible() const override { return visible; }
  bool isKeyWindow() const override { return key; }
  int level() const override { return windowLevel; }
  Rect frame() const override { return where; }

  bool visible = true;
  bool key = true;
  int windowLevel = 0;
  Rect where;
};

// A window animator of its own on the simulated desktop (one 1440 x 900 screen, a 25-point menu bar,
// backing scale 2) with capture allowed, one application, and the toolkit offscreen.
class AnimatorTest : public host::testing::PanelTest {
 protected:
  AnimatorTest();
  ~AnimatorTest() override;

  platform::sim::SimPictures& pictures() { return platform->simPictures(); }
  // Runs what is due now, the toolkit's events and what they post among it, until nothing more comes.
  void settle();
  // Media time now, and the clock moved on to `seconds` of media time, `step` seconds at a time.
  double now() const;
  void runUntil(double seconds, double step = 0.004);
  void runFor(double seconds, double step = 0.004) { runUntil(now() + seconds, step); }

  std::uint32_t openWindow(Rect frame);
  // A move of the window from where it stands to `to`.
  WindowMove moveOf(std::uint32_t wid, Rect to);

  // What a batch did: each window moved (and when), and the calls of `done`.
  struct Batch {
    std::vector<std::uint32_t> moved;
    std::vector<double> movedAt;
    int done = 0;
    double doneAt = -1;
    bool doneBeforeReturn = false;
    bool returned = false;
  };
  std::shared_ptr<Batch> apply(const std::vector<WindowMove>& moves, const std::optional<Choreography>& choreography);

  // The native log's lines about glides, without their dates.
  std::vector<std::string> glideLines() const;

  RecordingOverlays overlays;
  std::shared_ptr<StubMainWindow> mainWindow;
  std::unique_ptr<WindowAnimator> animator;
  std::int32_t pid = 0;
};

// The animation of a layer under `key`, or none.
std::optional<layers::Animation> animationOf(const layers::Layer& layer, const std::string& key);

}  // namespace mosaro::animation::testing
