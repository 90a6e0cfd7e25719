#include "model/SizeStep.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>

#include "json/Reader.h"
#include "model/Bounds.h"

namespace mosaro {
namespace {

constexpr double kProbeSmall = 20;
constexpr double kProbeLarge = 27;
constexpr double kMinStep = 2;
constexpr double kMaxStep = 40;
// How far a size may lie from a cell and still be taken as on it.
constexpr double kFitTolerance = 0.5;
constexpr std::size_t kMinDistinctSizes = 3;

// Euclid's algorithm on whole numbers held as doubles (exact through fmod, and free of integer
// overflow for any size); gcd(0, n) = n.
double gcd(double a, double b) {
  if (!std::isfinite(a) || !std::isfinite(b)) return INFINITY;  // no step could be that wide
  a = std::fabs(a);
  b = std::fabs(b);
  while (b != 0) {
    const double rest = std::fmod(a, b);
    a = b;
    b = rest;
  }
  return a;
}

// `value` modulo `step`, never negative and never -0.
double nonNegativeRemainder(double value, double step) {
  double rest = std::fmod(value, step);
  if (rest < 0) rest += step;
  return rest == 0 ? 0.0 : rest;
}

// A miss the step explains: the size obtained is the cell nearest to the size asked for, or the cell
// below it, as X11 window managers round a size down to whole increments.
bool explains(double step, double miss) {
  if (!std::isfinite(miss)) return false;
  return std::fabs(miss) <= step / 2 + kFitTolerance || (miss < 0 && -miss <= step - kFitTolerance);
}


}  // namespace

bool SizeStep::usable() const { return std::isfinite(step) && step > 0 && std::isfinite(base); }

bool SizeStep::fits(double size) const {
  if (!usable()) return false;
  const double cells = (size - base) / step;
  double k = std::floor(cells);
  if (cells - k > 0.5) k += 1;
  return std::fabs(base + k * step - size) <= kFitTolerance;
}

SizeStep SizeStep::fromJson(const json::Reader& list) {
  const auto items = list.asArray();
  if (items.size() < 2) list.fail("expected two numbers");
  return SizeStep(items[0].asNumber(), items[1].asNumber());
}

json::Json SizeStep::toJson() const {
  json::Json out = json::Json::array();
  out.push_back(json::jd(step));
  out.push_back(json::jd(base));
  return out;
}

std::string SizeStep::toString() const {
  return "SizeStep(" + formatDouble(step) + ", " + formatDouble(base) + ")";
}

std::optional<SizeStep> usableStep(const std::optional<SizeStep>& step) {
  if (step && step->usable()) return step;
  return std::nullopt;
}

WindowSteps::WindowSteps(std::optional<SizeStep> w, std::optional<SizeStep> h)
    : w_(usableStep(w)), h_(usableStep(h)) {}

WindowSteps WindowSteps::fromJson(const json::Reader& map) {
  const auto read = [&map](const char* key) -> std::optional<SizeStep> {
    if (!map.has(key)) return std::nullopt;
    const json::Reader member = map.member(key);
    if (!member.isArray()) return std::nullopt;
    return SizeStep::fromJson(member);
  };
  auto w = read("w");
  auto h = read("h");
  return WindowSteps(w, h);
}

json::Json WindowSteps::toJson() const {
  json::Json out = json::Json::object();
  if (w_) out["w"] = w_->toJson();
  if (h_) out["h"] = h_->toJson();
  return out;
}

std::optional<SizeStep> stepFromGrowth(double size, double grewBy20, double grewBy27) {
  if (!std::isfinite(size) || !std::isfinite(grewBy20) || !std::isfinite(grewBy27)) return std::nullopt;
  const double off20 = std::fabs(grewBy20 - kProbeSmall);
  const double off27 = std::fabs(grewBy27 - kProbeLarge);
  if (off20 <= kFitTolerance && off27 <= kFitTolerance) return std::nullopt;  // resizes freely
  // No step up to 40 pt explains a growth further off than this; leaving such values out here also
  // keeps the rounding below within exact whole doubles.
  const double widest = kMaxStep / 2 + kFitTolerance;
  if (off20 > widest || off27 > widest) return std::nullopt;
  const double g = gcd(std::round(grewBy20), std::round(grewBy27));
  if (g < kMinStep || g > kMaxStep) return std::nullopt;
  if (!explains(g, grewBy20 - kProbeSmall) || !explains(g, grewBy27 - kProbeLarge)) return std::nullopt;
  return SizeStep(g, nonNegativeRemainder(std::round(size), g));
}

std::optional<SizeStep> stepFromSizes(const std::vector<double>& sizes, const std::vector<double>& misses) {
  std::vector<double> values;
  values.reserve(sizes.size());
  for (const double size : sizes) {
    // A size that is not a number says nothing about the cells (and could not be ordered).
    if (std::isfinite(size)) values.push_back(std::round(size));
  }
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  if (values.size() < kMinDistinctSizes) return std::nullopt;
  double g = 0;
  for (const double value : values) g = gcd(g, value - values.front());
  if (g < kMinStep || g > kMaxStep) return std::nullopt;
  for (const double miss : misses) {
    if (!explains(g, miss)) return std::nullopt;
  }
  return SizeStep(g, nonNegativeRemainder(values.front(), g));
}

}  // namespace mosaro

std::size_t std::hash<mosaro::SizeStep>::operator()(const mosaro::SizeStep& s) const noexcept {
  const std::size_t a = std::hash<double>{}(s.step);
  const std::size_t b = std::hash<double>{}(s.base);
  return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
}
