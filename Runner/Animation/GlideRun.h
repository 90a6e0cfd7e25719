#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Animation/GlideGeometry.h"
#include "Animation/WindowAnimator.h"
#include "common/Timer.h"
#include "platform/layers/Layer.h"

namespace mosaro::animation {

class Glide;
class Overlay;

// One batch of moves carried out as an animation: per screen an overlay shows the desktop without the
// moving windows and one picture per window, the pictures slide to the new frames while the real windows
// move underneath at once, a fresh picture of each landed window is cross-faded in, then the overlays go.
// Its steps continue on the main loop as each awaited picture or time comes; every wait for a picture is
// bounded, so every run returns. Ends early, at its next look, once the animator's `cancelled` is set.
// Main thread.
class GlideRun : public std::enable_shared_from_this<GlideRun> {
 public:
  GlideRun(WindowAnimator& animator, std::vector<host::WindowMove> moves, std::optional<host::Choreography> choreography,
           std::function<void(const host::WindowMove&)> move,
           std::function<std::optional<platform::Rect>(const host::WindowMove&)> frame, std::function<void()> returned);

  // Starts the run; `returned` runs once it is over, never inside this call when it glides.
  void start();

 private:
  struct Group {
    std::size_t screen = 0;
    std::vector<host::WindowMove> moves;
  };
  struct Build;
  struct Entry {
    std::shared_ptr<Overlay> overlay;
    std::vector<std::shared_ptr<Glide>> glides;
    std::vector<std::shared_ptr<layers::Layer>> outlines;
  };
  struct Landing {
    Glide* glide = nullptr;
    Overlay* overlay = nullptr;
    double time = 0;
  };

  // A continuation that runs only while the animator lives, keeping the run alive until then.
  std::function<void()> step(std::function<void(GlideRun&)> next);
  void mark(const char* label);
  long long elapsedMs() const;
  void shareableContent(std::function<void(const std::optional<platform::ShareableContent>&)> answer);
  void sleepUntil(double mediaTime, std::function<void(GlideRun&)> next);

  void buildNext();
  bool buildFromHeld(Build& b);
  void buildLive(std::shared_ptr<Build> b);
  void addEntry(const Build& b);
  void show();
  void slideAndMove();
  void refresh(std::size_t index);
  void end();
  void stop();
  std::string logLine() const;

  WindowAnimator& animator_;
  std::weak_ptr<bool> alive_;
  std::vector<host::WindowMove> moves_;
  std::optional<host::Choreography> choreography_;
  std::function<void(const host::WindowMove&)> move_;
  std::function<std::optional<platform::Rect>(const host::WindowMove&)> frame_;
  std::function<void()> returned_;

  MonoTime start_{};
  std::vector<std::string> marks_;
  std::vector<platform::Screen> screens_;
  double mainHeight_ = 0;
  std::vector<Group> groups_;
  std::size_t nextGroup_ = 0;
  std::optional<Prepared> held_;
  DepthMap depth_;
  FrameMap frames_;
  std::optional<platform::ShareableContent> content_;
  std::vector<Entry> entries_;
  std::vector<Landing> landings_;
  double blend_ = 0.12;
  double fadeEnd_ = 0;
};

}  // namespace mosaro::animation
