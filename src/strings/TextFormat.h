#pragma once

#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>

// Helpers shared by the text tables' formatted entries; not for use outside src/strings.
namespace mosaro {

std::string concat(std::initializer_list<std::string_view> pieces);

// Decimal, no grouping, a minus sign for negatives.
std::string number(long long value);

// Two digits with a leading zero: 7 gives "07".
std::string twoDigits(int value);

// The calendar fields of a local date and time that the menu-bar clock shows.
struct ClockFields {
  int weekday = 0;  // 0 is Monday, 6 is Sunday
  int day = 1;      // 1 to 31
  int month = 1;    // 1 to 12
  int hour = 0;     // 0 to 23
  int minute = 0;   // 0 to 59
};
ClockFields clockFields(std::chrono::local_seconds time);

}  // namespace mosaro
