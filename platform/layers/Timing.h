#pragma once

namespace mosaro::layers {

// The pacing of an animation: a cubic Bézier curve from (0, 0) to (1, 1) with two control points, mapping
// the share of time gone to the share of the change shown.
struct TimingFunction {
  double x1 = 0, y1 = 0, x2 = 1, y2 = 1;

  static constexpr TimingFunction linear() { return {0, 0, 1, 1}; }
  static constexpr TimingFunction easeIn() { return {0.42, 0, 1, 1}; }
  static constexpr TimingFunction easeOut() { return {0, 0, 0.58, 1}; }
  static constexpr TimingFunction easeInEaseOut() { return {0.42, 0, 0.58, 1}; }

  // The share of the change at `progress` (clamped to 0..1). Control x values outside 0..1 are clamped,
  // so x(t) stays monotonic and the answer unique.
  double operator()(double progress) const;

  bool operator==(const TimingFunction&) const = default;
};

}  // namespace mosaro::layers
