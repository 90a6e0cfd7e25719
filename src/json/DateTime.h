#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace mosaro::json {

// A moment with microsecond precision. Written in JSON as a local time without zone.
using Timestamp = std::chrono::sys_time<std::chrono::microseconds>;

Timestamp toTimestamp(std::chrono::system_clock::time_point time);

// "2026-03-29T02:30:00.000" in the process's local time zone: milliseconds always, three more digits of
// microseconds only when they are not zero.
std::string formatLocalDateTime(Timestamp time);

// Reads the form above leniently: a space instead of "T", a "," instead of the point, one to six or more
// fraction digits, no seconds or no time at all, and an optional "Z" or ±hh[:mm] zone (then the text is
// not local but UTC or offset). Answers nothing for anything else or for impossible dates.
std::optional<Timestamp> parseLocalDateTime(std::string_view text);

// The local calendar day of `time`.
std::chrono::year_month_day localDay(Timestamp time);
// "YYYY-MM-DD" of a calendar day.
std::string dayKey(std::chrono::year_month_day day);
// "YYYY-MM-DD" of the local day of `time`.
std::string dayKey(Timestamp time);
// Reads "YYYY-MM-DD"; nothing for any other text or an impossible date.
std::optional<std::chrono::year_month_day> parseDayKey(std::string_view key);

}  // namespace mosaro::json
