/*
 * Joins pieces and formats numbers and clock fields for the text tables, without using the locale
 * for the calendar.
 */
#include "strings/TextFormat.h"

namespace mosaro {

std::string concat(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  // Adding up the sizes first lets the appends below fit the reserved space.
  for (const std::string_view piece : pieces) size += piece.size();
  std::string text;
  text.reserve(size);
  for (const std::string_view piece : pieces) text += piece;
  return text;
}

std::string number(long long value) { return std::to_string(value); }

std::string twoDigits(int value) {
  std::string text = std::to_string(value);
  // Tests length, not value: 123 stays "123".
  return text.size() < 2 ? "0" + text : text;
}

ClockFields clockFields(std::chrono::local_seconds time) {
  using namespace std::chrono;
  // floor, not a cast: times before 1970 still fall on the right day.
  const local_days day = floor<days>(time);
  const year_month_day date{day};
  // After floor the rest is under one day, so the hour stays within 0 to 23.
  const hh_mm_ss<seconds> clock{time - day};
  ClockFields fields;
  // ISO counts Monday as 1 and Sunday as 7; subtracting 1 gives an array index.
  fields.weekday = static_cast<int>(weekday{day}.iso_encoding()) - 1;
  fields.day = static_cast<int>(static_cast<unsigned>(date.day()));
  fields.month = static_cast<int>(static_cast<unsigned>(date.month()));
  fields.hour = static_cast<int>(clock.hours().count());
  fields.minute = static_cast<int>(clock.minutes().count());
  return fields;
}

}  // namespace mosaro
