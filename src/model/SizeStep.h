#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "json/Json.h"

namespace mosaro {

namespace json {
class Reader;
}

// How an application that resizes in whole cells sizes its windows along one axis: every size it
// takes is base + k × step for a whole k.
struct SizeStep {
  double step = 0;
  double base = 0;

  SizeStep() = default;
  SizeStep(double step, double base) : step(step), base(base) {}

  // A step that is not a finite number above 0 (or a base that is not finite) describes no cells at
  // all; such a value counts as no step wherever steps are used.
  bool usable() const;

  // True when `size` lies within 0.5 pt of the nearest base + k × step (an exact half rounds k down).
  // An unusable step has no cells, so no size fits it.
  bool fits(double size) const;

  // [step, base]: an array whose first two elements are numbers; further elements are ignored.
  static SizeStep fromJson(const json::Reader& list);
  // [step, base] as floating-point numbers; throws json::EncodeError when either is not finite.
  json::Json toJson() const;

  // "SizeStep(7.0, 2.0)", for logs.
  std::string toString() const;

  bool operator==(const SizeStep&) const = default;
};

// The step, or nothing when there is none or it is unusable.
std::optional<SizeStep> usableStep(const std::optional<SizeStep>& step);

// The width and height steps of one application. The width step applies where widths change (row
// seams), the height step where heights change (column seams). Unusable steps are dropped on the way
// in, so a present step is always usable.
class WindowSteps {
 public:
  WindowSteps() = default;
  WindowSteps(std::optional<SizeStep> w, std::optional<SizeStep> h);

  const std::optional<SizeStep>& w() const { return w_; }
  const std::optional<SizeStep>& h() const { return h_; }
  bool empty() const { return !w_ && !h_; }

  // The same steps with the width (or height) step replaced; nothing removes it.
  WindowSteps withW(std::optional<SizeStep> w) const { return WindowSteps(w, h_); }
  WindowSteps withH(std::optional<SizeStep> h) const { return WindowSteps(w_, h); }

  // {"w": [step, base], "h": [step, base]}: a member is read only when it is an array; absent, null or
  // any other type gives no step. An array that is not two numbers is an error.
  static WindowSteps fromJson(const json::Reader& map);
  // An object with "w" then "h", each only when present.
  json::Json toJson() const;

  bool operator==(const WindowSteps&) const = default;

 private:
  std::optional<SizeStep> w_;
  std::optional<SizeStep> h_;
};

// The step found by a probe that asked a window to grow by 20 pt and by 27 pt along one axis and saw
// it grow by `grewBy20` and `grewBy27`; `size` is the window's size along that axis. Nothing when the
// window resized freely or the growths name no step between 2 and 40 pt.
std::optional<SizeStep> stepFromGrowth(double size, double grewBy20, double grewBy27);

// The step behind the sizes a window was seen to take along one axis, given the differences between
// the sizes asked for and those obtained (`misses`). Nothing with fewer than 3 distinct whole sizes,
// a step outside 2 to 40 pt, or a miss the step cannot explain.
std::optional<SizeStep> stepFromSizes(const std::vector<double>& sizes, const std::vector<double>& misses);

}  // namespace mosaro

template <>
struct std::hash<mosaro::SizeStep> {
  std::size_t operator()(const mosaro::SizeStep& s) const noexcept;
};
