#pragma once

#include <string>
#include <string_view>

#include "common/Timer.h"

namespace mosaro::guard {

// Appends "<date> guard: <message>" to native.log in the data folder, only when that file exists: the
// watchdog never makes the folder or the file. A log over the size limit is started again with this
// line alone. Never throws; a line that cannot be written is dropped.
void log(std::string_view message) noexcept;

// The same into `file`, dated `time`.
void logTo(const std::string& file, WallTime time, std::string_view message) noexcept;

// native.log in the data folder; empty without a home.
std::string logPath();

}  // namespace mosaro::guard
