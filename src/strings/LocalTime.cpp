#include "strings/LocalTime.h"

#include <ctime>

namespace mosaro {

std::chrono::local_seconds toLocalTime(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const sys_seconds utc = floor<seconds>(time);
  const std::time_t seconds = system_clock::to_time_t(time_point_cast<system_clock::duration>(utc));
  std::tm fields{};
  tzset();  // localtime_r alone keeps the zone it first read, even after the user changed it
  if (localtime_r(&seconds, &fields) == nullptr) return local_seconds{utc.time_since_epoch()};
  // tm_gmtoff is the zone's offset at that moment, daylight saving included.
  return local_seconds{utc.time_since_epoch() + std::chrono::seconds{fields.tm_gmtoff}};
}

}  // namespace mosaro
