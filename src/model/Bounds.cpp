/*
 * Arithmetic on rectangles, together with their JSON form, log text and hash. Each operation works
 * from the four stored doubles, and right and bottom edges are computed when needed, so no edge
 * can disagree with the size. Reading goes through the shared decoding rules and fails on an
 * object that lacks one of the four numbers. Logs use formatDouble(), which is also open to other
 * callers.
 */
#include "model/Bounds.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>

#include "json/Reader.h"
#include "model/Decoding.h"

namespace mosaro {

Bounds Bounds::fromJson(const json::Reader& object) {
  object.requireObject();
  return Bounds(decoding::requiredNumber(object, "x"), decoding::requiredNumber(object, "y"),
                decoding::requiredNumber(object, "w"), decoding::requiredNumber(object, "h"));
}

json::Json Bounds::toJson() const {
  json::Json out = json::Json::object();
  out["x"] = json::jd(x);
  out["y"] = json::jd(y);
  out["w"] = json::jd(w);
  out["h"] = json::jd(h);
  return out;
}

Bounds Bounds::deflate(double d) const {
  return Bounds(x + d, y + d, std::max(0.0, w - 2 * d), std::max(0.0, h - 2 * d));
}

namespace {

// std::round without the call into the maths library, which every solved frame paid four times.
double roundHalfAway(double v) {
  // From 2^52 on every double is whole; NaN and the infinities stay as they are.
  if (!(std::abs(v) < 4503599627370496.0)) return v;
  // The check above keeps the cast within 64 bits. The sign is copied back because the integer
  // loses it: -0.3 truncates to 0 and must give -0.0.
  const double whole = std::copysign(static_cast<double>(static_cast<std::int64_t>(v)), v);  // toward zero
  const double rest = v - whole;  // exact
  // Comparing the remainder avoids adding 0.5 to v, which would lift 0.49999999999999994 to 1.
  if (rest >= 0.5) return whole + 1;
  if (rest <= -0.5) return whole - 1;
  return whole;
}

}  // namespace

Bounds Bounds::rounded() const {
  const double left = roundHalfAway(x);
  const double top = roundHalfAway(y);
  // Rectangles that share an edge still share it after rounding. With x = 10.4 and w = 20.3 the
  // edges become 10 and 31, so the width is 21, not 20.
  const double r = roundHalfAway(x + w);
  const double b = roundHalfAway(y + h);
  return Bounds(left, top, r - left, b - top);
}

double Bounds::overlap(const Bounds& other) const {
  const double iw = std::min(right(), other.right()) - std::max(x, other.x);
  const double ih = std::min(bottom(), other.bottom()) - std::max(y, other.y);
  // Both extents must be positive: for rectangles apart on both axes, two negative extents would
  // multiply into a positive area.
  return iw > 0 && ih > 0 ? iw * ih : 0.0;
}

bool Bounds::closeTo(const Bounds& other, double tolerance) const {
  return std::abs(x - other.x) <= tolerance && std::abs(y - other.y) <= tolerance &&
         std::abs(w - other.w) <= tolerance && std::abs(h - other.h) <= tolerance;
}

std::string Bounds::toString() const {
  return "Bounds(" + formatDouble(x) + ", " + formatDouble(y) + ", " + formatDouble(w) + " \u00D7 " +
         formatDouble(h) + ")";
}

std::string formatDouble(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminating zero, so the length comes from the returned pointer.
  std::string text(buffer, result.ptr);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

}  // namespace mosaro

std::size_t std::hash<mosaro::Bounds>::operator()(const mosaro::Bounds& b) const noexcept {
  // std::hash<double> gives 0.0 and -0.0 the same hash, as equality requires.
  std::size_t seed = 0;
  for (const double v : {b.x, b.y, b.w, b.h}) {
    // Mixing in the shifted seed makes the order of the fields count, so swapping x and y normally
    // changes the hash.
    seed ^= std::hash<double>{}(v) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  }
  return seed;
}
