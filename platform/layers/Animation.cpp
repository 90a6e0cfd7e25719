/*
 * Builds basic and keyframe animations and works out the value one shows at a given media time.
 * valueAt() turns the time into progress, paces it with the timing function, then blends two end
 * values or the neighbouring keyframes. Nothing is stored between calls.
 */
#include "platform/layers/Animation.h"

#include <algorithm>

namespace mosaro::layers {

Animation Animation::basic(std::string keyPath, std::optional<Value> from, std::optional<Value> to, double duration,
                           TimingFunction timing) {
  Animation a;
  a.keyPath = std::move(keyPath);
  a.from = std::move(from);
  a.to = std::move(to);
  a.duration = duration;
  a.timing = timing;
  return a;
}

Animation Animation::keyframes(std::string keyPath, std::vector<Value> values, std::vector<double> keyTimes,
                               double duration) {
  Animation a;
  a.keyPath = std::move(keyPath);
  a.values = std::move(values);
  a.keyTimes = std::move(keyTimes);
  a.duration = duration;
  return a;
}

std::optional<Value> Animation::valueAt(double time, const Value& model) const {
  const double begin = beginTime.value_or(0);
  const double end = begin + std::max(0.0, duration);
  double progress;
  if (time < begin) {
    if (fillMode != FillMode::backwards && fillMode != FillMode::both) return std::nullopt;
    progress = 0;
  } else if (time >= end) {
    // Finished animations are removed when they end, so the forwards fill shows only at the end itself.
    return std::nullopt;
  } else {
    progress = duration > 0 ? (time - begin) / duration : 1;
  }
  const double share = timing(progress);

  if (!isKeyframe()) {
    // The model is passed in at each call, so an animation without `to` follows a model value that
    // changes while it runs.
    const Value a = from.value_or(model);
    const Value b = to.value_or(model);
    return interpolate(a, b, share);
  }
  const std::size_t n = values.size();
  // Returning here also keeps the n - 1 below from being zero.
  if (n == 1) return values[0];
  // Key times: given (sorted into 0..1) or evenly spread over the values.
  std::vector<double> times = keyTimes;
  // Key times that do not match the values in number are ignored altogether.
  if (times.size() != n) {
    times.resize(n);
    for (std::size_t i = 0; i < n; ++i) times[i] = static_cast<double>(i) / static_cast<double>(n - 1);
  }
  if (share <= times.front()) return values.front();
  // With times 0, 0.5 and 1, a share of 0.75 stops at i = 2, halfway between the last two values.
  for (std::size_t i = 1; i < n; ++i) {
    if (share <= times[i]) {
      const double span = times[i] - times[i - 1];
      const double local = span > 0 ? (share - times[i - 1]) / span : 1;
      return interpolate(values[i - 1], values[i], local);
    }
  }
  return values.back();
}

}  // namespace mosaro::layers
