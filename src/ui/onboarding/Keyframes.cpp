#include "ui/onboarding/Keyframes.h"

#include <algorithm>

#include "ui/onboarding/OnboardingControls.h"

namespace mosaro::ui {

double artEasing(double fraction) { return onboarding::wizardCurve().valueForProgress(std::clamp(fraction, 0.0, 1.0)); }

namespace {

thread_local StillnessProbe* probe = nullptr;

void noteStill(double until) {
  if (probe) probe->note(until);
}

}  // namespace

StillnessProbe::StillnessProbe() : outer_(probe) { probe = this; }

StillnessProbe::~StillnessProbe() { probe = outer_; }

void StillnessProbe::note(double until) {
  read_ = true;
  until_ = std::min(until_, until);
}

double frames(std::span<const Keyframe> keys, double t) {
  if (keys.empty()) return 0;
  if (!(t > keys.front().time)) {
    // Still up to the first key; at it, whatever follows.
    noteStill(t < keys.front().time ? keys.front().time : t);
    return keys.front().value;
  }
  for (std::size_t i = 1; i < keys.size(); ++i) {
    const Keyframe& b = keys[i];
    if (b.time < t) continue;
    const Keyframe& a = keys[i - 1];
    // Between two equal keys the value holds until the later one; otherwise it moves now.
    noteStill(a.value == b.value && t < b.time ? b.time : t);
    const double span = b.time - a.time;
    const double eased = span > 0 ? artEasing((t - a.time) / span) : 1.0;
    return a.value + (b.value - a.value) * eased;
  }
  noteStill(1);  // the last value holds until the loop starts again
  return keys.back().value;
}

}  // namespace mosaro::ui
