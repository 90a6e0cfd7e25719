#include "platform/layers/Timing.h"

#include <algorithm>
#include <cmath>

namespace mosaro::layers {
namespace {

// One coordinate of the curve whose inner control values are a and b, at parameter t.
double bezier(double a, double b, double t) {
  const double u = 1 - t;
  return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

double slope(double a, double b, double t) {
  const double u = 1 - t;
  return 3 * u * u * a + 6 * u * t * (b - a) + 3 * t * t * (1 - b);
}

}  // namespace

double TimingFunction::operator()(double progress) const {
  if (!(progress > 0)) return 0;  // NaN too
  if (progress >= 1) return 1;
  const double a = std::clamp(x1, 0.0, 1.0), b = std::clamp(x2, 0.0, 1.0);
  if (a == y1 && b == y2) return progress;  // a straight line

  // Newton's method from the progress itself, falling back to bisection where the slope is flat.
  double t = progress;
  for (int i = 0; i < 8; ++i) {
    const double error = bezier(a, b, t) - progress;
    if (std::abs(error) < 1e-9) return bezier(y1, y2, t);
    const double d = slope(a, b, t);
    if (std::abs(d) < 1e-7) break;
    t -= error / d;
    if (t < 0 || t > 1) break;
  }
  double lo = 0, hi = 1;
  t = progress;
  for (int i = 0; i < 60; ++i) {
    const double x = bezier(a, b, t);
    if (std::abs(x - progress) < 1e-9) break;
    (x < progress ? lo : hi) = t;
    t = (lo + hi) / 2;
  }
  return bezier(y1, y2, t);
}

}  // namespace mosaro::layers
