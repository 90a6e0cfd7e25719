#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/layers/LayerValue.h"
#include "platform/layers/Timing.h"

namespace mosaro::layers {

// What a layer shows outside an animation's active time: `backwards` shows the start value before the
// begin time, `forwards` the end value after the end (only until the animation is removed, which happens
// when it ends), `both` does both.
enum class FillMode { removed, forwards, backwards, both };

// An explicit animation of one property, named by its key path ("opacity", "bounds.size.width", ...).
// A basic animation runs from `from` to `to`; a keyframe animation (non-empty `values`) through its
// values at `keyTimes` (shares of the duration, evenly spread when empty). `timing` paces the whole run.
struct Animation {
  std::string keyPath;
  std::optional<Value> from;  // none: the value shown when it is added
  std::optional<Value> to;    // none: the model value
  std::vector<Value> values;
  std::vector<double> keyTimes;
  std::optional<double> beginTime;  // absolute media time in seconds; none: the moment it is added
  double duration = 0.25;
  FillMode fillMode = FillMode::removed;
  TimingFunction timing = TimingFunction::linear();

  static Animation basic(std::string keyPath, std::optional<Value> from, std::optional<Value> to, double duration,
                         TimingFunction timing = TimingFunction::linear());
  static Animation keyframes(std::string keyPath, std::vector<Value> values, std::vector<double> keyTimes,
                             double duration);

  bool isKeyframe() const { return !values.empty(); }
  // The end on the media clock; needs `beginTime`.
  double endTime() const { return beginTime.value_or(0) + duration; }
  // The value at media time `time` over the model value `model`; nothing where the animation does not
  // act (before a begin without backwards fill, at or after its end). Needs `beginTime` and `from`.
  std::optional<Value> valueAt(double time, const Value& model) const;
};

}  // namespace mosaro::layers
