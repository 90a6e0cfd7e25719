/*
 * Combines minimum window sizes and converts minimum and maximum sizes to and from JSON. Both
 * types go through the same pair helpers, so they share one array format and one error for short
 * arrays.
 */
#include "model/SizeLimits.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "json/Reader.h"

namespace mosaro {
namespace {

std::pair<double, double> readPair(const json::Reader& list) {
  const auto items = list.asArray();
  // Checked before indexing, because a shorter array has no items[1].
  if (items.size() < 2) list.fail("expected two numbers");
  return {items[0].asNumber(), items[1].asNumber()};
}

json::Json writePair(double a, double b) {
  json::Json out = json::Json::array();
  out.push_back(json::jd(a));
  out.push_back(json::jd(b));
  return out;
}

}  // namespace

MinSize MinSize::merge(const MinSize& other) const {
  // Axes are compared separately: 200 x 300 merged with 240 x 100 gives 240 x 300.
  return MinSize(other.w > w ? other.w : w, other.h > h ? other.h : h);
}

MinSize MinSize::fromJson(const json::Reader& list) {
  const auto [w, h] = readPair(list);
  return MinSize(w, h);
}

json::Json MinSize::toJson() const { return writePair(w, h); }

MaxSize MaxSize::fromJson(const json::Reader& list) {
  const auto [w, h] = readPair(list);
  return MaxSize(w, h);
}

json::Json MaxSize::toJson() const { return writePair(w, h); }

}  // namespace mosaro
