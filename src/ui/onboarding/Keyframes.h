#pragma once

#include <optional>
#include <span>
#include <vector>

namespace mosaro::ui {

// One point of a timed value: at `time` (0..1 of a loop) the value is `value`.
struct Keyframe {
  double time;
  double value;
};
// Ordered by time; two keys at one time make the value jump.
using Keyframes = std::vector<Keyframe>;

// The value of `keys` at loop time `t`: the first value up to the first key, the last after the last,
// and in between eased from the previous key to the next along the pictures' one curve. No keys give 0.
double frames(std::span<const Keyframe> keys, double t);

// While one exists, frames() notes how long the values it gave hold still: a looping picture drawn with
// one in place learns when its next frame can differ from this one. One per thread at a time.
class StillnessProbe {
 public:
  StillnessProbe();
  ~StillnessProbe();
  StillnessProbe(const StillnessProbe&) = delete;
  StillnessProbe& operator=(const StillnessProbe&) = delete;

  // The loop time up to which every value read so far stays as it was (at most 1, the loop's end), or
  // nothing when no value was read.
  std::optional<double> stillUntil() const { return read_ ? std::optional<double>(until_) : std::nullopt; }
  void note(double until);

 private:
  StillnessProbe* outer_;
  double until_ = 1;
  bool read_ = false;
};

// The pictures' easing, the wizard's own curve (a cubic Bézier through (0.45, 0) and (0.2, 1)), for a
// fraction 0..1.
double artEasing(double fraction);

}  // namespace mosaro::ui
