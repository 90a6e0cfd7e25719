/*
 * Checks the watchdog's log writing against real files in temporary folders: logTo() with a given
 * path and time, then log(), which finds its file through HOME. Both write only to a log that
 * already exists, and the tests compare the file's text or size after each call.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "GuardLog.h"
#include "common/LogFile.h"
#include "support/ChildProcess.h"

namespace mosaro::guard {
namespace {

namespace fs = std::filesystem;

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const WallTime kAt = WallTime(std::chrono::seconds(1714568645));  // 2024-05-01 13:04:05 UTC
const std::string kLine = "2024-05-01 13:04:05 +0000 guard: watching Mosaro 12\n";

TEST(GuardLog, AppendsOneDatedLineToAnExistingLogAndNeverMakesOne) {
  testing::TempDir folder;
  const std::string log = folder.path() + "/native.log";
  logTo(log, kAt, "watching Mosaro 12");
  EXPECT_FALSE(fs::exists(log));

  std::ofstream(log) << "2024-05-01 13:04:00 +0000 displays: awake\n";
  logTo(log, kAt, "watching Mosaro 12");
  EXPECT_EQ(fileText(log), "2024-05-01 13:04:00 +0000 displays: awake\n" + kLine);
}

TEST(GuardLog, ALogOverTheLimitStartsAgainWithTheLineAlone) {
  testing::TempDir folder;
  const std::string log = folder.path() + "/native.log";
  // The first pass leaves the file over the limit, so the second rebuilds it with `trunc` to start
  // from an exact size. The size - 1 letters and the line end make `size` bytes.
  for (const std::uint64_t size : {files::kLogSizeLimit, files::kLogSizeLimit + 1}) {
    std::ofstream(log, std::ios::trunc) << std::string(size - 1, 'x') << '\n';  // whole lines, as a log holds
    logTo(log, kAt, "watching Mosaro 12");
    if (size == files::kLogSizeLimit) {
      EXPECT_EQ(fs::file_size(log), size + kLine.size()) << "at the limit: appended";
    } else {
      EXPECT_EQ(fileText(log), kLine) << "over it: started again";
    }
  }
  // Counts the folder's entries: the log must be alone, with no second file left from starting
  // again.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1) << "no file left over";
}

TEST(GuardLog, WritesIntoTheDataFolderOfHome) {
  testing::TempDir home;
  const char* before = std::getenv("HOME");
  // Copied before setenv(), which may make the pointer from getenv() invalid.
  const std::string saved = before ? before : "";
  ::setenv("HOME", home.path().c_str(), 1);
  const std::string data = home.path() + "/Library/Application Support/Mosaro";
  EXPECT_EQ(logPath(), data + "/native.log");
  log("the X session ended");
  EXPECT_FALSE(fs::exists(data)) << "no folder is made";
  fs::create_directories(data);
  std::ofstream(data + "/native.log");
  log("the X session ended");
  const std::string text = fileText(data + "/native.log");
  // log() stamps the current time, so the stamp is skipped: date 10, time 8, zone 5 and three
  // blanks make 26 characters.
  EXPECT_EQ(text.substr(26), "guard: the X session ended\n") << text;
  ::setenv("HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace mosaro::guard
