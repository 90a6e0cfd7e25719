/*
 * Turns moments into text and calendar days in the process's local zone, and reads such text back.
 * Writing goes through toLocal, which splits a moment into calendar fields. Reading walks the text
 * with a Cursor and validates the fields, then takes one of two routes: plain arithmetic when the
 * text names a zone, or the C library's rules through fromLocal when it does not. Text that does
 * not fit gives an empty optional and no exception.
 */
#include "json/DateTime.h"

#include <cstdio>
#include <ctime>

namespace mosaro::json {
namespace {

using namespace std::chrono;

// A position in the text that only moves forward. A failed take() leaves it where it was, so
// alternatives can be tried in turn, as in take('T') || take(' '). A failed number() may already
// have passed some digits, so its callers give up at once.
struct Cursor {
  std::string_view text;
  std::size_t at = 0;

  bool done() const { return at >= text.size(); }
  bool peek(char c) const { return !done() && text[at] == c; }
  bool take(char c) {
    if (!peek(c)) return false;
    ++at;
    return true;
  }
  bool digit() const { return !done() && text[at] >= '0' && text[at] <= '9'; }
  // Exactly `count` digits.
  std::optional<int> number(int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
      if (!digit()) return std::nullopt;
      value = value * 10 + (text[at++] - '0');
    }
    return value;
  }
};

// Local wall-clock fields to a moment, through the C library's time zone rules.
std::optional<Timestamp> fromLocal(int year, int month, int day, int hour, int minute, int second, int micros) {
  // tm counts years from 1900 and months from 0, so March 2026 is stored as 126 and 2.
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  // A negative flag lets mktime work out whether daylight saving applies on that date; a fixed 0
  // or 1 would shift times in the other part of the year by the difference.
  fields.tm_isdst = -1;
  fields.tm_wday = -1;  // mktime sets it only on success; -1 is also a valid time
  const std::time_t seconds = std::mktime(&fields);
  if (fields.tm_wday == -1) return std::nullopt;
  return Timestamp{std::chrono::seconds(seconds)} + microseconds(micros);
}

std::tm toLocal(Timestamp time) {
  // Rounds down, also before 1970: -0.25 s becomes second -1, not 0.
  const auto seconds = floor<std::chrono::seconds>(time);
  const std::time_t t = seconds.time_since_epoch().count();
  std::tm fields{};
  // localtime_r reads the zone only once per process: without tzset a zone changed while the program
  // runs (a laptop taken abroad) would go on filing usage under the old zone's days.
  tzset();
  localtime_r(&t, &fields);
  return fields;
}

}  // namespace

Timestamp toTimestamp(system_clock::time_point time) { return time_point_cast<microseconds>(time); }

std::string formatLocalDateTime(Timestamp time) {
  const std::tm fields = toLocal(time);
  // Must round as toLocal does, so that the fraction belongs to the printed second and is never
  // negative: -0.25 s leaves 750000 microseconds after second -1.
  const auto seconds = floor<std::chrono::seconds>(time);
  const long long micros = (time - seconds).count();
  char buffer[64];
  int length = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03lld", fields.tm_year + 1900,
                             fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec,
                             micros / 1000);
  // 123456 microseconds print as ".123" and then "456", while 123000 stops at ".123". The second
  // call starts on the terminating null of the first.
  if (micros % 1000 != 0) {
    length += std::snprintf(buffer + length, sizeof buffer - length, "%03lld", micros % 1000);
  }
  return std::string(buffer, length);
}

std::optional<Timestamp> parseLocalDateTime(std::string_view text) {
  Cursor c{text};
  const auto year = c.number(4);
  if (!year || !c.take('-')) return std::nullopt;
  const auto month = c.number(2);
  if (!month || !c.take('-')) return std::nullopt;
  const auto day = c.number(2);
  if (!day) return std::nullopt;
  int hour = 0, minute = 0, second = 0, micros = 0;
  // Each finer field is looked for only after the separator of the coarser one, so a bare date
  // means midnight and "T14" means 14:00.
  if (c.take('T') || c.take(' ')) {
    const auto h = c.number(2);
    if (!h) return std::nullopt;
    hour = *h;
    if (c.take(':')) {
      const auto m = c.number(2);
      if (!m) return std::nullopt;
      minute = *m;
      if (c.take(':')) {
        const auto s = c.number(2);
        if (!s) return std::nullopt;
        second = *s;
        if (c.take('.') || c.take(',')) {
          if (!c.digit()) return std::nullopt;
          int digits = 0;
          while (c.digit()) {
            // Digits after the sixth are passed over without rounding: "1234567" gives 123456.
            if (digits < 6) micros = micros * 10 + (c.text[c.at] - '0');
            ++digits;
            ++c.at;
          }
          // Scales a short fraction up to microseconds: ".5" reads as 5 and becomes 500000.
          for (; digits < 6; ++digits) micros *= 10;
        }
      }
    }
  }
  const year_month_day date{std::chrono::year{*year}, std::chrono::month(static_cast<unsigned>(*month)),
                            std::chrono::day(static_cast<unsigned>(*day))};
  // ok() refuses days such as 30 February, which mktime would otherwise carry over into March.
  // Second 60 and hour 24 are refused too.
  if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;

  // Empty means local time, which is different from an offset of zero.
  std::optional<minutes> offset;
  if (c.take('Z') || c.take('z')) {
    offset = minutes(0);
  } else if (c.peek('+') || c.peek('-')) {
    const int sign = c.take('-') ? -1 : (c.take('+'), 1);
    const auto oh = c.number(2);
    if (!oh) return std::nullopt;
    int om = 0;
    // Accepts "+05:30", "+0530" and "+05".
    if (c.take(':') || c.digit()) {
      const auto m = c.number(2);
      if (!m) return std::nullopt;
      om = *m;
    }
    // The sign covers the minutes as well: "-03:30" gives -210.
    offset = minutes(sign * (*oh * 60 + om));
  }
  if (!c.done()) return std::nullopt;

  if (offset) {
    const Timestamp utc = sys_days(date) + hours(hour) + minutes(minute) + seconds(second) + microseconds(micros);
    // A zone ahead of UTC shows a later clock, so the offset is taken away: 02:30+02:00 is 00:30
    // UTC.
    return utc - *offset;
  }
  return fromLocal(*year, *month, *day, hour, minute, second, micros);
}

year_month_day localDay(Timestamp time) {
  const std::tm fields = toLocal(time);
  return year_month_day{std::chrono::year{fields.tm_year + 1900},
                        std::chrono::month(static_cast<unsigned>(fields.tm_mon + 1)),
                        std::chrono::day(static_cast<unsigned>(fields.tm_mday))};
}

std::string dayKey(year_month_day day) {
  char buffer[16];
  const int length = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(day.year()),
                                   static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return std::string(buffer, length);
}

std::string dayKey(Timestamp time) { return dayKey(localDay(time)); }

std::optional<year_month_day> parseDayKey(std::string_view key) {
  Cursor c{key};
  const auto year = c.number(4);
  if (!year || !c.take('-')) return std::nullopt;
  const auto month = c.number(2);
  if (!month || !c.take('-')) return std::nullopt;
  const auto day = c.number(2);
  // Text after the day is refused, so a full date and time is not a day key.
  if (!day || !c.done()) return std::nullopt;
  const year_month_day date{std::chrono::year{*year}, std::chrono::month(static_cast<unsigned>(*month)),
                            std::chrono::day(static_cast<unsigned>(*day))};
  if (!date.ok()) return std::nullopt;
  return date;
}

}  // namespace mosaro::json
