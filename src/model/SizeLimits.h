#pragma once

#include "json/Json.h"

namespace mosaro {

namespace json {
class Reader;
}

// The smallest size an application's windows take, in points.
struct MinSize {
  double w = 0;
  double h = 0;

  MinSize() = default;
  MinSize(double w, double h) : w(w), h(h) {}

  // The larger width and the larger height of the two; where a comparison cannot be made (NaN) this
  // size's value stays.
  MinSize merge(const MinSize& other) const;

  // [w, h]: an array whose first two elements are numbers; further elements are ignored.
  static MinSize fromJson(const json::Reader& list);
  // [w, h] as floating-point numbers.
  json::Json toJson() const;

  bool operator==(const MinSize&) const = default;
};

// The largest size an application's windows take, in points; 0 on an axis means no limit.
struct MaxSize {
  double w = 0;
  double h = 0;

  MaxSize() = default;
  MaxSize(double w, double h) : w(w), h(h) {}

  bool limitsWidth() const { return w > 0; }
  bool limitsHeight() const { return h > 0; }

  static MaxSize fromJson(const json::Reader& list);
  json::Json toJson() const;

  bool operator==(const MaxSize&) const = default;
};

}  // namespace mosaro
