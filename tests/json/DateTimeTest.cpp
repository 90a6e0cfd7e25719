/*
 * Checks how points in time become local date-time text and day keys, and how such text is read
 * back. Expected instants are built in UTC by utc(), while TimeZone pins the process's zone, so
 * the results do not depend on the machine. Both work on the process-wide TZ variable, so these
 * tests must not share a process with parallel threads that read the zone.
 */
#include "json/DateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace mosaro::json {
namespace {

using namespace std::chrono;

// Runs the test body in a fixed time zone and restores the old one afterwards.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    // The old value is copied before setenv, which may invalidate the pointer from getenv.
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZone() {
    if (old_.empty()) {
      unsetenv("TZ");
    } else {
      setenv("TZ", old_.c_str(), 1);
    }
    tzset();
  }

 private:
  std::string old_;
};

// The sum converts to Timestamp without a cast, which chrono permits only when microseconds fit
// without loss.
Timestamp utc(int y, unsigned m, unsigned d, int h, int min, int s, int micros = 0) {
  return sys_days{year{y} / m / d} + hours(h) + minutes(min) + seconds(s) + microseconds(micros);
}

TEST(LocalDateTime, MillisecondsAlwaysMicrosecondsOnlyWhenNotZero) {
  TimeZone zone("Europe/Berlin");
  EXPECT_EQ(formatLocalDateTime(utc(2026, 1, 15, 11, 4, 5)), "2026-01-15T12:04:05.000");
  EXPECT_EQ(formatLocalDateTime(utc(2026, 7, 15, 11, 4, 5, 123000)), "2026-07-15T13:04:05.123");
  EXPECT_EQ(formatLocalDateTime(utc(2026, 7, 15, 11, 4, 5, 123456)), "2026-07-15T13:04:05.123456");
  EXPECT_EQ(formatLocalDateTime(utc(2026, 7, 15, 11, 4, 5, 7)), "2026-07-15T13:04:05.000007");
}

TEST(LocalDateTime, ParsesWhatItWritesAndLenientForms) {
  TimeZone zone("Europe/Berlin");
  // 00:30 UTC is 01:30 in Berlin, half an hour before summer time starts that day.
  const Timestamp t = utc(2026, 3, 29, 0, 30, 0, 123456);
  EXPECT_EQ(parseLocalDateTime(formatLocalDateTime(t)), t);
  // A date alone means local midnight, 23:00 UTC the day before. An offset overrides the local
  // zone: 12:04:05+02:30 is 09:34:05 UTC. A seventh fraction digit is cut off, not rounded.
  struct Case {
    const char* text;
    std::optional<Timestamp> expected;
  } cases[] = {
      {"2026-01-15T12:04:05.000", utc(2026, 1, 15, 11, 4, 5)},
      {"2026-01-15 12:04:05,5", utc(2026, 1, 15, 11, 4, 5, 500000)},
      {"2026-01-15T12:04", utc(2026, 1, 15, 11, 4, 0)},
      {"2026-01-15", utc(2026, 1, 14, 23, 0, 0)},
      {"2026-01-15T12:04:05.1234567", utc(2026, 1, 15, 11, 4, 5, 123456)},
      {"2026-01-15T12:04:05Z", utc(2026, 1, 15, 12, 4, 5)},
      {"2026-01-15T12:04:05+02:30", utc(2026, 1, 15, 9, 34, 5)},
      {"2026-02-30T12:00:00", std::nullopt},
      {"2026-01-15T25:00:00", std::nullopt},
      {"15.01.2026", std::nullopt},
      {"2026-01-15T12:04:05.", std::nullopt},
      {"2026-01-15T12:04:05 trailing", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseLocalDateTime(c.text), c.expected) << c.text;
}

TEST(DayKeys, LocalCalendarDay) {
  TimeZone zone("America/New_York");
  // 03:00 UTC is 22:00 the evening before in New York.
  EXPECT_EQ(dayKey(utc(2026, 1, 15, 3, 0, 0)), "2026-01-14");
  EXPECT_EQ(dayKey(year{987} / 3 / 4), "0987-03-04");
  EXPECT_EQ(parseDayKey("2026-02-28"), year{2026} / 2 / 28);
  EXPECT_EQ(parseDayKey("2026-02-29"), std::nullopt);
  EXPECT_EQ(parseDayKey("2026-2-28"), std::nullopt);
}

TEST(DayKeys, FollowTheZoneTheUserSwitchedToWhileRunning) {
  TimeZone zone("Europe/Berlin");
  const Timestamp t = utc(2026, 12, 29, 2, 0, 0);
  EXPECT_EQ(dayKey(t), "2026-12-29");
  // The zone changes under the running program, as when the user picks another one; nothing calls tzset.
  setenv("TZ", "America/New_York", 1);
  // 02:00 UTC is 21:00 on the 28th in New York.
  EXPECT_EQ(dayKey(t), "2026-12-28");
  EXPECT_EQ(localDay(t), year{2026} / 12 / 28);
  EXPECT_EQ(formatLocalDateTime(t), "2026-12-28T21:00:00.000");
}

}  // namespace
}  // namespace mosaro::json
