#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/Geometry.h"
#include "platform/layers/Timing.h"

namespace mosaro::host {

// One planned window move: the frame when the batch starts and the target.
struct WindowMove {
  std::int32_t pid = 0;
  std::uint32_t wid = 0;
  platform::Rect from;
  platform::Rect to;
};

// The timing preset of a group of glides.
struct Choreography {
  std::vector<std::uint32_t> order;
  std::vector<platform::Rect> outlines;
  double travel = 0;
  double stagger = 0;
  double blend = 0;
  bool lift = false;
  bool zoom = false;
  bool previewFades = false;

  // The pacing of the slides of a batch that has a choreography.
  static const layers::TimingFunction& curve();
};

// Animated window moves. Main thread.
class WindowAnimator {
 public:
  virtual ~WindowAnimator() = default;

  // False at creation; glides only batches with a choreography while false.
  bool enabled = false;

  // Moves the windows, gliding when it can; calls `move` for each window as it is to take its target
  // and `done` once at the end (before returning when it does not glide).
  virtual void apply(const std::vector<WindowMove>& moves, const std::optional<Choreography>& choreography,
                     std::function<void(const WindowMove&)> move,
                     std::function<std::optional<platform::Rect>(const WindowMove&)> frame,
                     std::function<void()> done) = 0;
  // Takes pictures of these windows ahead of the next glide, when it can.
  virtual void prepare(const std::vector<std::uint32_t>& windowNumbers) = 0;
  // Runs `body` exactly once, under a picture of the window when it can make one.
  virtual void covering(std::int32_t pid, std::uint32_t wid, const platform::Rect& frame,
                        std::function<void()> body) = 0;
};

}  // namespace mosaro::host
