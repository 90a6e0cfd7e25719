/*
 * Checks a log of seconds per application and local calendar day: adding and pruning, today's
 * count, weekly totals, decaying scores, forgetting an application, and the label that shows a
 * duration. Logs are decoded from JSON keyed by day, then asked about a given moment, so no test
 * depends on the current time. The fixture puts the process in a fixed time zone, since the same
 * instant can belong to different days elsewhere. The decoding and label tests at the end work
 * without it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "json/DateTime.h"
#include "json/Reader.h"
#include "model/UsageLog.h"
#include "strings/CurrentTexts.h"

namespace mosaro {
namespace {

// Local times are read in a fixed zone with daylight saving: clocks go forward on 2024-03-10 at 02:00
// (a day of 23 hours) and back on 2024-11-03 at 02:00 (a day of 25 hours).
class UsageLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied before setenv, which may overwrite or move the string getenv points to.
    if (const char* zone = std::getenv("TZ")) oldZone_ = zone;
    // The daylight saving rules are written in the value itself, so the test needs no named zone
    // from the system. The C library takes up the change with tzset, in both SetUp and TearDown.
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    tzset();
  }
  void TearDown() override {
    // An unset variable and an empty one can mean different zones, so a variable that was not set
    // is removed again rather than set to an empty string.
    if (oldZone_) {
      setenv("TZ", oldZone_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  static json::Timestamp at(const std::string& local) {
    const auto time = json::parseLocalDateTime(local);
    // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be used
    // in a function that returns one. A bad time fails the test and yields a default timestamp.
    EXPECT_TRUE(time) << local;
    return time.value_or(json::Timestamp{});
  }

  static UsageLog logOf(const char* text) {
    const json::Json value = json::Json::parse(text);
    return UsageLog::fromJson(json::Reader(value));
  }

  static std::vector<std::string> daysOf(const UsageLog& log) {
    std::vector<std::string> keys;
    for (const auto& [day, entries] : log.days()) keys.push_back(day);
    return keys;
  }

 private:
  std::optional<std::string> oldZone_;
};

// Thirty days before 2024-03-01 is 2024-01-31, as February had 29 days, so 2024-01-30 is the first
// day to go.
TEST_F(UsageLogTest, AddKeepsTodayAndTheThirtyDaysBefore) {
  UsageLog log = logOf(R"({"2024-01-01":{"a":1},"2024-01-30":{"a":1},"2024-01-31":{"a":1},"2024-02-15":{"b":2}})");
  // Read from disk, old days stay until the next add.
  EXPECT_EQ(daysOf(log), (std::vector<std::string>{"2024-01-01", "2024-01-30", "2024-01-31", "2024-02-15"}));
  log.add("com.apple.Safari", 10, at("2024-03-01T09:00:00"));
  log.add("com.apple.Safari", 10, at("2024-03-01T23:59:59"));
  log.add("com.apple.Mail", 5, at("2024-03-01T10:00:00"));
  EXPECT_EQ(daysOf(log), (std::vector<std::string>{"2024-01-31", "2024-02-15", "2024-03-01"}));
  // Both Safari entries add up to 20 although one is a second before midnight, and applications
  // stay in the order they were first added, not in alphabetical order.
  EXPECT_EQ(log.toJson().dump(),
            R"({"2024-01-31":{"a":1},"2024-02-15":{"b":2},"2024-03-01":{"com.apple.Safari":20,"com.apple.Mail":5}})");
  EXPECT_EQ(log.today("com.apple.Safari", at("2024-03-01T12:00:00")), 20);
  EXPECT_EQ(log.today("com.apple.Safari", at("2024-03-02T00:00:00")), 0);
  EXPECT_EQ(log.today("org.other", at("2024-03-01T12:00:00")), 0);
}

TEST_F(UsageLogTest, PruningCountsCalendarDaysAcrossAClockChange) {
  // Thirty days of 24 hours before 2024-04-09 00:30 land on 2024-03-09, because 2024-03-10 was 23 hours
  // long; the day thirty calendar days back is 2024-03-10.
  UsageLog log = logOf(R"({"2024-03-09":{"a":1},"2024-03-10":{"a":2}})");
  log.add("a", 1, at("2024-04-09T00:30:00"));
  EXPECT_EQ(daysOf(log), (std::vector<std::string>{"2024-03-10", "2024-04-09"}));
}

// The seven days include today: on 2024-03-01 they begin with 2024-02-24, giving 7 + 100. Steps of
// 24 hours would fail around a clock change: from 2024-03-11 00:30 one step lands on 2024-03-09
// and skips the 10th, and from 2024-11-03 23:30 it lands on the same day again.
TEST_F(UsageLogTest, TotalsCoverSevenCalendarDays) {
  struct Row {
    const char* name;
    const char* log;
    const char* now;
    std::int64_t total;
  };
  const std::vector<Row> rows = {
      {"eighth day back is left out", R"({"2024-02-23":{"a":1000},"2024-02-24":{"a":7},"2024-03-01":{"a":100}})",
       "2024-03-01T12:00:00", 107},
      {"short day is counted once", R"({"2024-03-04":{"a":1000},"2024-03-05":{"a":7},"2024-03-10":{"a":100}})",
       "2024-03-11T00:30:00", 107},
      {"long day is counted once", R"({"2024-10-27":{"a":1000},"2024-10-28":{"a":100},"2024-11-03":{"a":10}})",
       "2024-11-03T23:30:00", 110},
      {"days missing from the log are empty", R"({"2024-02-29":{"a":3}})", "2024-03-01T00:00:00", 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto totals = logOf(row.log).totals(at(row.now));
    // Must stop the test here when the entry is missing, since the next line dereferences the
    // result.
    ASSERT_TRUE(totals.find("a"));
    EXPECT_EQ(*totals.find("a"), row.total);
  }
}

// A day's seconds count 0.5 to the power of days / 5, so ten days back weigh 0.25 and one day back
// about 0.87. The key "bad" is no date and adds nothing.
TEST_F(UsageLogTest, ScoresHalveEveryFiveCalendarDays) {
  const UsageLog log = logOf(
      R"({"2024-03-05":{"b":80,"a":40},"2024-03-10":{"a":100},"2024-03-14":{"c":100},"2024-03-15":{"a":10},"bad":{"d":5}})");
  const auto scores = log.scores(at("2024-03-15T08:00:00"));
  std::vector<std::string> order;
  for (const auto& [bundle, score] : scores) order.push_back(bundle);
  // The order is that of first appearance in the log, not of score: c has about 87, a has 70 and b
  // has 20.
  EXPECT_EQ(order, (std::vector<std::string>{"b", "a", "c"}));
  // 2024-03-10 is five calendar days back although its midnight is 4 days and 23 hours back.
  EXPECT_DOUBLE_EQ(*scores.find("a"), 40 * 0.25 + 100 * 0.5 + 10);
  EXPECT_DOUBLE_EQ(*scores.find("b"), 80 * 0.25);
  EXPECT_NEAR(*scores.find("c"), 100 * 0.8705505632961241, 1e-9);
}

// The days stay as empty objects even when the forgotten application was their only entry.
TEST_F(UsageLogTest, ForgetLeavesEmptyDays) {
  UsageLog log = logOf(R"({"2024-03-01":{"a":1,"b":2},"2024-03-02":{"a":3},"2024-03-03":{"a":4}})");
  log.forget("a");
  EXPECT_EQ(log.toJson().dump(), R"({"2024-03-01":{"b":2},"2024-03-02":{},"2024-03-03":{}})");
}

TEST_F(UsageLogTest, HugeStoredSecondsDoNotOverflow) {
  // The stored count is 7 below the largest 64-bit value, so adding 100 must stop at the maximum
  // instead of wrapping to a negative number.
  UsageLog log = logOf(R"({"2024-03-01":{"a":9223372036854775800}})");
  log.add("a", 100, at("2024-03-01T10:00:00"));
  EXPECT_EQ(log.today("a", at("2024-03-01T10:00:00")), INT64_MAX);
}

TEST(UsageLogJson, RejectsDaysThatAreNotObjectsAndSecondsThatAreNotIntegers) {
  for (const char* bad : {R"({"2024-03-01":[1]})", R"({"2024-03-01":{"a":1.5}})", R"({"2024-03-01":{"a":"1"}})",
                          R"([])"}) {
    SCOPED_TRACE(bad);
    const json::Json value = json::Json::parse(bad);
    EXPECT_THROW(UsageLog::fromJson(json::Reader(value)), json::DecodeError);
  }
}

// Seconds are cut, not rounded: 3725 is 1 h, 2 min and 5 s left over. 9'000'000'000'000 s are
// 2,500,000,000 hours, held at the largest int. Negative counts stay in the minutes form and are
// held at the smallest int.
TEST(UsageLabel, ShowsMinutesAndHours) {
  useLanguage(Language::english);
  struct Row {
    std::int64_t seconds;
    std::string english;
  };
  const std::vector<Row> rows = {{0, textsFor(Language::english).lessThanMinute()},
                                 {59, textsFor(Language::english).lessThanMinute()},
                                 {61, "1 min"},
                                 {3600, textsFor(Language::english).hoursMinutes(1, 0)},
                                 {3725, "1 h 2 min"},
                                 // Counts from a hand-edited file beyond what the texts take never wrap round.
                                 {9'000'000'000'000, textsFor(Language::english).hoursMinutes(2147483647, 0)},
                                 {-9'000'000'000'000, textsFor(Language::english).minutes(-2147483647 - 1)}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.seconds);
    EXPECT_EQ(usageLabel(row.seconds), row.english);
  }
  // Comes last so that the process is left in Russian, as the fixtures that switch languages leave
  // it.
  useLanguage(Language::russian);
  EXPECT_EQ(usageLabel(3725), textsFor(Language::russian).hoursMinutes(1, 2));
}

}  // namespace
}  // namespace mosaro
