/*
 * Checks how the watchdog's command line is read: which texts parseProcessId() takes as a number,
 * and when parseArguments() gives a parent and a path or nothing.
 */
#include <gtest/gtest.h>

#include "CommandLine.h"

namespace mosaro::guard {
namespace {

TEST(GuardCommandLine, TakesASigned32BitDecimalAndNothingElse) {
  // Both ends of the range are tried with their first value outside: 2147483647 passes, 2147483648
  // does not. Leading zeros stay decimal, and blanks are refused on either side.
  const std::vector<std::pair<std::string, std::optional<std::int32_t>>> cases = {
      {"123", 123},
      {"+123", 123},
      {"-5", -5},
      {"0", 0},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"12a", std::nullopt},
      {" 12", std::nullopt},
      {"12 ", std::nullopt},
      {"+-1", std::nullopt},
      {"0x10", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parseProcessId(text), expected) << '"' << text << '"';
}

TEST(GuardCommandLine, NeedsTwoArgumentsAndIgnoresTheRest) {
  // The count passed with each array includes the program's name but not the closing null, as in
  // main().
  const char* none[] = {"MosaroGuard", nullptr};
  const char* one[] = {"MosaroGuard", "123", nullptr};
  const char* two[] = {"MosaroGuard", "123", "/opt/Mosaro", nullptr};
  // A negative number and an empty path are both accepted: only the form of the number is checked.
  const char* more[] = {"MosaroGuard", "-5", "", "extra", nullptr};
  const char* bad[] = {"MosaroGuard", "12a", "/opt/Mosaro", nullptr};
  EXPECT_FALSE(parseArguments(1, none));
  EXPECT_FALSE(parseArguments(2, one));
  EXPECT_FALSE(parseArguments(3, bad));
  const auto parsed = parseArguments(3, two);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->parent, 123);
  EXPECT_EQ(parsed->appPath, "/opt/Mosaro");
  const auto extra = parseArguments(4, more);
  ASSERT_TRUE(extra);
  EXPECT_EQ(extra->parent, -5);
  EXPECT_EQ(extra->appPath, "");
}

}  // namespace
}  // namespace mosaro::guard
