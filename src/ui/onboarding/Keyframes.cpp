#include "ui/onboarding/Keyframes.h"

#include <algorithm>

#include "ui/onboarding/OnboardingControls.h"

namespace mosaro::ui {

double artEasing(double fraction) { return onboarding::wizardCurve().valueForProgress(std::clamp(fraction, 0.0, 1.0)); }

double frames(std::span<const Keyframe> keys, double t) {
  if (keys.empty()) return 0;
  if (!(t > keys.front().time)) return keys.front().value;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    const Keyframe& b = keys[i];
    if (b.time < t) continue;
    const Keyframe& a = keys[i - 1];
    const double span = b.time - a.time;
    const double eased = span > 0 ? artEasing((t - a.time) / span) : 1.0;
    return a.value + (b.value - a.value) * eased;
  }
  return keys.back().value;
}

}  // namespace mosaro::ui
