#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "Engine/MosaroInterface.h"
#include "Engine/NativeLog.h"
#include "HostFixture.h"

namespace mosaro::host::testing {
namespace {

namespace fs = std::filesystem;
using NativeLogTest = HostTest;

const std::regex kLine(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \+0000 .*)");

TEST(NativeLogLine, IsTheUtcTimeABlankAndTheMessageUnchanged) {
  const WallTime time = std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} + std::chrono::hours(13) +
                        std::chrono::minutes(4) + std::chrono::seconds(5) + std::chrono::milliseconds(999);
  EXPECT_EQ(NativeLog::line(time, "displays: awake"), "2024-05-01 13:04:05 +0000 displays: awake\n");
  EXPECT_EQ(NativeLog::line(time, "two\nlines"), "2024-05-01 13:04:05 +0000 two\nlines\n");
  EXPECT_EQ(NativeLog::line(time, "bad \xC3"), "2024-05-01 13:04:05 +0000 bad \xEF\xBF\xBD\n");
}

TEST_F(NativeLogTest, TheFirstLineCreatesTheFolderAndTheFile) {
  ASSERT_FALSE(fs::exists(NativeLog::shared().folder()));
  debugLog("engine: hello");
  const auto lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(lines[0], kLine));
  EXPECT_TRUE(lines[0].ends_with(" +0000 engine: hello"));
}

TEST_F(NativeLogTest, ALogOverTheLimitStartsAgainWithTheNewLine) {
  struct Row {
    const char* name;
    std::uintmax_t size;
    bool startsAgain;
  };
  const Row rows[] = {{"at the limit", NativeLog::kSizeLimit, false},
                      {"one byte over", NativeLog::kSizeLimit + 1, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::create_directories(NativeLog::shared().folder());
    {
      std::ofstream file(logPath(), std::ios::trunc);
      file << std::string(row.size - 1, 'x') << '\n';
    }
    debugLog("next");
    const auto size = fs::file_size(logPath());
    const std::size_t lineSize = std::string("2024-05-01 13:04:05 +0000 next\n").size();
    EXPECT_EQ(size, row.startsAgain ? lineSize : row.size + lineSize);
  }
}

TEST_F(NativeLogTest, LinesFromManyThreadsAndAnotherWriterNeverMix) {
  debugLog("start");
  constexpr int kThreads = 6;
  constexpr int kEach = 150;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) debugLog("thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  }
  // The watchdog appends its own lines to the same file, from another process, with O_APPEND.
  threads.emplace_back([path = logPath()] {
    for (int i = 0; i < kEach; ++i) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
      const std::string line = "2024-05-01 13:04:05 +0000 guard: beat " + std::to_string(i) + "\n";
      if (fd >= 0) {
        EXPECT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        ::close(fd);
      }
    }
  });
  for (auto& thread : threads) thread.join();
  const auto lines = logLines();
  EXPECT_EQ(lines.size(), 1u + kThreads * kEach + kEach);
  const std::regex ours(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \+0000 (start|thread \d line \d+|guard: beat \d+))");
  for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, ours)) << line;
}

TEST_F(NativeLogTest, LibraryLinesAreRepairedAndANullLineIsJustTheTime) {
  mosaro_log(nullptr);
  mosaro_log("ui: caf\xE9");
  const auto lines = logLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with("+0000 "));
  EXPECT_EQ(lines[0].size(), std::string("2024-05-01 13:04:05 +0000 ").size());
  EXPECT_TRUE(lines[1].ends_with("ui: caf\xEF\xBF\xBD"));
}

}  // namespace
}  // namespace mosaro::host::testing
