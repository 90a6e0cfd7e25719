#include "model/UsageLog.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "json/Reader.h"
#include "model/Decoding.h"
#include "strings/CurrentTexts.h"

namespace mosaro {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr int kKeptDays = 30;
constexpr int kTotalDays = 7;
constexpr double kHalfLifeDays = 5.0;

// Calendar arithmetic on dates, so that a day of 23 or 25 hours around a clock change counts as one day.
std::string dayKeyBefore(json::Timestamp now, int daysBack) {
  return json::dayKey(year_month_day{sys_days(json::localDay(now)) - days(daysBack)});
}

// Seconds read from a file may be anything; a sum stops at the limits instead of overflowing.
std::int64_t plus(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
  return sum;
}

}  // namespace

std::string UsageLog::dayOf(json::Timestamp time) { return json::dayKey(time); }

void UsageLog::add(const std::string& bundle, std::int64_t seconds, json::Timestamp now) {
  const std::string key = dayOf(now);
  if (!days_.contains(key)) days_.set(key, Day{});
  Day& day = *days_.find(key);
  const std::int64_t* before = day.find(bundle);
  day.set(bundle, plus(before ? *before : 0, seconds));

  // Plain string order: day keys of four-digit years sort by date; keys that are no date are pruned
  // by the same order.
  const std::string cutOff = dayKeyBefore(now, kKeptDays);
  OrderedMap<Day> kept;
  for (const auto& [dayKey, entries] : days_) {
    if (!(dayKey < cutOff)) kept.set(dayKey, entries);
  }
  days_ = std::move(kept);
}

OrderedMap<double> UsageLog::scores(json::Timestamp now) const {
  const sys_days today{json::localDay(now)};
  OrderedMap<double> result;
  for (const auto& [dayKey, entries] : days_) {
    const auto date = json::parseDayKey(dayKey);
    if (!date) continue;
    const auto daysAgo = (today - sys_days(*date)).count();
    const double weight = std::pow(0.5, static_cast<double>(daysAgo) / kHalfLifeDays);
    for (const auto& [bundle, seconds] : entries) {
      const double* before = result.find(bundle);
      result.set(bundle, (before ? *before : 0.0) + static_cast<double>(seconds) * weight);
    }
  }
  return result;
}

OrderedMap<std::int64_t> UsageLog::totals(json::Timestamp now) const {
  OrderedMap<std::int64_t> result;
  for (int i = 0; i < kTotalDays; ++i) {
    const Day* day = days_.find(dayKeyBefore(now, i));
    if (day == nullptr) continue;
    for (const auto& [bundle, seconds] : *day) {
      const std::int64_t* before = result.find(bundle);
      result.set(bundle, plus(before ? *before : 0, seconds));
    }
  }
  return result;
}

std::int64_t UsageLog::today(const std::string& bundle, json::Timestamp now) const {
  const Day* day = days_.find(dayOf(now));
  if (day == nullptr) return 0;
  const std::int64_t* seconds = day->find(bundle);
  return seconds ? *seconds : 0;
}

void UsageLog::forget(const std::string& bundle) {
  OrderedMap<Day> kept;
  for (const auto& [dayKey, entries] : days_) {
    Day day = entries;
    day.erase(bundle);
    kept.set(dayKey, std::move(day));
  }
  days_ = std::move(kept);
}

UsageLog UsageLog::fromJson(const json::Reader& object) {
  UsageLog log;
  for (const auto& [dayKey, entries] : object.asEntries()) {
    Day day;
    for (const auto& [bundle, seconds] : entries.asEntries()) {
      day.set(decoding::repaired(bundle), seconds.asInteger<std::int64_t>());
    }
    log.days_.set(decoding::repaired(dayKey), std::move(day));
  }
  return log;
}

json::Json UsageLog::toJson() const {
  json::Json object = json::Json::object();
  for (const auto& [dayKey, entries] : days_) {
    json::Json day = json::Json::object();
    for (const auto& [bundle, seconds] : entries) json::addNewMember(day, bundle, seconds);
    json::addNewMember(object, dayKey, std::move(day));
  }
  return object;
}

std::string usageLabel(std::int64_t seconds) {
  // A hand-edited usage.json may hold any integer; the texts count in int, so a count beyond it is held
  // at its end rather than wrapping round to a negative number of hours.
  const auto count = [](std::int64_t n) {
    using Int = std::numeric_limits<int>;
    return static_cast<int>(std::clamp<std::int64_t>(n, Int::min(), Int::max()));
  };
  const std::int64_t minutes = seconds / 60;
  if (minutes == 0) return texts().lessThanMinute();
  const std::int64_t hours = minutes / 60;
  if (hours > 0) return texts().hoursMinutes(count(hours), count(minutes % 60));
  return texts().minutes(count(minutes));
}

}  // namespace mosaro
