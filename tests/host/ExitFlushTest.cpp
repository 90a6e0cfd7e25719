/*
 * Checks when the flush registered with mosaro_set_exit_flush runs as a process ends. Each row
 * forks a child that sets a flush and then ends; the parent waits for it and judges by what
 * outlives it: the exit status, the file the flush wrote and the native log. The file's path and
 * the log's folder belong to one row, so rows can't see each other's results.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/ExitFlush.h"
#include "Engine/MosaroInterface.h"
#include "Engine/NativeLog.h"
#include "support/ChildProcess.h"

namespace mosaro::host {
namespace {

namespace fs = std::filesystem;

std::string flushedFile;  // where the flushes below write, set before each child starts

// Writing the limit it was given shows both that the flush ran and how long it was allowed, "3000"
// in the first row.
void writeTheTime(std::int32_t milliseconds) { std::ofstream(flushedFile) << milliseconds; }
void neverReturn(std::int32_t) {
  for (;;) ::pause();
}

// A file that does not exist reads as empty, which is how a flush that never ran shows.
std::string contentOf(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The exit handler only acts in a process that is ending, so each case runs in a child of its own.
TEST(ExitFlush, RunsTheLibrarysFlushWhenExitEndsTheProgramWithoutANormalQuit) {
  struct Row {
    const char* name;
    std::function<void()> child;  // ends the child
    int status;
    std::string flushed;  // what the flush wrote; empty: it did not run
    const char* logged;
  };
  const std::vector<Row> rows = {
      {"exit without a normal quit",
       [] {
         mosaro_set_exit_flush(writeTheTime);
         std::exit(1);
       },
       1, "3000", "ending without a normal quit"},
      {"after a normal quit",
       [] {
         mosaro_set_exit_flush(writeTheTime);
         ExitFlush::normalEnd();
         std::exit(0);
       },
       0, "", ""},
      {"flush removed",
       [] {
         mosaro_set_exit_flush(writeTheTime);
         mosaro_set_exit_flush(nullptr);
         std::exit(0);
       },
       0, "", ""},
      {"a flush that overstays",
       [] {
         mosaro_set_exit_flush(neverReturn);
         // The flush never returns, so run gives up after 100 ms and ends the process itself with
         // status 1.
         ExitFlush::run(std::chrono::milliseconds(100));
         std::exit(0);  // not reached
       },
       1, "", "pending writes did not finish within 100 ms"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing::TempDir dir;
    flushedFile = dir.path() + "/flushed";
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      NativeLog::shared().useFolder(dir.path());
      // Has to end the process: a child that returned from here would go on into the parent's
      // checks.
      row.child();
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Shorter than the 3000 ms a flush is allowed, so a child that sat out the whole limit after
    // its flush was done would fail.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), row.status);
    EXPECT_EQ(contentOf(flushedFile), row.flushed);
    const std::string log = contentOf(dir.path() + "/native.log");
    if (*row.logged) {
      EXPECT_NE(log.find(row.logged), std::string::npos) << log;
    } else {
      // A row without a log text expects no line at all, not just the absence of a certain one.
      EXPECT_EQ(log, "");
    }
  }
}

}  // namespace
}  // namespace mosaro::host
