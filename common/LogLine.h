#pragma once

#include <string>
#include <string_view>

#include "common/Timer.h"

namespace mosaro::text {

// One entry of our logs: "2024-05-01 13:04:05 +0000 <message>\n", the time in UTC. Every entry starts
// with its time stamp and no message can forge another: a line break inside the message continues the
// entry on a line indented by two blanks (trailing line breaks are dropped), and every other control
// character is escaped ("\t", "\r", "\x1b", "\u0085", "\u2028"). Ill-formed UTF-8 becomes U+FFFD.
std::string logEntry(WallTime time, std::string_view message);

}  // namespace mosaro::text
