/*
 * Writes the host's log lines. debugLog() passes a message to the one shared NativeLog, whose
 * append() formats it and then, under the mutex, picks the folder, creates it and appends. A line
 * the file does not take goes to standard error. A folder given to useFolder() replaces the
 * default from the next line on.
 */
#include "Engine/NativeLog.h"

#include <cstdio>
#include <filesystem>

#include "common/HomeFolder.h"
#include "common/LogFile.h"
#include "common/LogLine.h"

namespace mosaro::host {

std::string dataFolder() { return files::dataFolderInHome().path; }

void debugLog(std::string_view message) noexcept { NativeLog::shared().append(message); }

NativeLog& NativeLog::shared() {
  static NativeLog log;
  return log;
}

std::string NativeLog::folder() const {
  std::lock_guard lock(mutex_);
  return folder_ ? *folder_ : dataFolder();
}

std::string NativeLog::path() const {
  // Takes no lock here, since folder() takes the mutex itself and it is not recursive.
  const std::string where = folder();
  return where.empty() ? std::string() : where + "/native.log";
}

void NativeLog::useFolder(std::optional<std::string> folder) {
  std::lock_guard lock(mutex_);
  folder_ = std::move(folder);
}

std::string NativeLog::line(WallTime time, std::string_view message) { return text::logEntry(time, message); }

void NativeLog::append(std::string_view message) noexcept {
  try {
    const std::string text = line(std::chrono::system_clock::now(), message);
    std::lock_guard lock(mutex_);
    // Repeats the choice made in folder(), because calling that while holding the mutex would lock
    // it twice.
    const std::string folder = folder_ ? *folder_ : dataFolder();
    if (folder.empty()) return;  // no home: nowhere to write
    // The error code keeps create_directories from throwing; a folder that could not be made shows
    // up as a failed append below.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string path = folder + "/native.log";
    if (files::appendLogEntry(path, text, files::MissingLog::create)) return;
    // A read-only or full data folder: the lines are not lost, they go to standard error.
    static bool told = false;
    // The flag is shared by all threads and is guarded by the mutex held here.
    if (!told) {
      told = true;
      std::fprintf(stderr, "Mosaro: cannot write %s; its lines go to standard error\n", path.c_str());
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
  } catch (...) {
  }
}

}  // namespace mosaro::host
