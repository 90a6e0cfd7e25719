#pragma once

#include <cstdint>
#include <string>

#include "json/DateTime.h"
#include "json/Json.h"
#include "model/OrderedMap.h"

namespace mosaro {

namespace json {
class Reader;
}

// Seconds each application was in front, per local calendar day, kept on this machine only. Days stay in
// the order they were first written, applications within a day in the order of their first second. The
// log never reads the clock: every `now` is given by the caller.
class UsageLog {
 public:
  using Day = OrderedMap<std::int64_t>;

  UsageLog() = default;

  const OrderedMap<Day>& days() const { return days_; }

  // Adds `seconds` to `bundle` on the local day of `now`, then drops the days that sort before the day 30
  // calendar days earlier, so that at most 31 days remain.
  void add(const std::string& bundle, std::int64_t seconds, json::Timestamp now);
  // Decayed usage: each day's seconds weighed by 0.5 to the power of (whole days ago / 5), so that usage
  // fades by half every five days. Applications in the order of their first appearance.
  OrderedMap<double> scores(json::Timestamp now) const;
  // Seconds over the seven days ending with the day of `now`.
  OrderedMap<std::int64_t> totals(json::Timestamp now) const;
  // Seconds of `bundle` on the day of `now`.
  std::int64_t today(const std::string& bundle, json::Timestamp now) const;
  // Removes `bundle` from every day; days left empty stay.
  void forget(const std::string& bundle);

  // "YYYY-MM-DD" of the local calendar day of `time`.
  static std::string dayOf(json::Timestamp time);

  // {day: {bundle: seconds}}; each day must be an object whose values are integers.
  static UsageLog fromJson(const json::Reader& object);
  json::Json toJson() const;

  bool operator==(const UsageLog&) const = default;

 private:
  OrderedMap<Day> days_;
};

// The short text for a number of seconds: less than a minute, minutes, or hours and minutes.
std::string usageLabel(std::int64_t seconds);

}  // namespace mosaro
