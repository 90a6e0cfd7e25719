/*
 * Builds the watchdog's log lines and appends them to the main log, swallowing failures so that
 * logging cannot stop the watch.
 */
#include "GuardLog.h"

#include "common/HomeFolder.h"
#include "common/LogFile.h"
#include "common/LogLine.h"

namespace mosaro::guard {

std::string logPath() {
  const files::HomeFolder data = files::dataFolderInHome();
  // The empty path makes logTo drop the line.
  return data.usable() ? data.path + "/native.log" : std::string();
}

void logTo(const std::string& file, WallTime time, std::string_view message) noexcept {
  try {
    if (file.empty()) return;
    std::string text = "guard: ";
    text += message;
    files::appendLogEntry(file, text::logEntry(time, text), files::MissingLog::drop);
  } catch (...) {
  }
}

void log(std::string_view message) noexcept {
  // Needed although logTo never throws: building the path can.
  try {
    logTo(logPath(), std::chrono::system_clock::now(), message);
  } catch (...) {
  }
}

}  // namespace mosaro::guard
