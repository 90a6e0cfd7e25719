/*
 * Drives the log through its two entrances, debugLog for the engine and mosaro_log for the
 * library's caller, and then looks at the file they leave. The entry format is checked first on
 * NativeLog::line, which takes the time as an argument and needs no file. The fixture tests then
 * prepare what stands at logPath() (nothing, a large file, a pipe or a folder) before they log,
 * because the outcome depends on what the writer finds there.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "Engine/MosaroInterface.h"
#include "Engine/NativeLog.h"
#include "HostFixture.h"
#include "common/LogFile.h"

namespace mosaro::host::testing {
namespace {

namespace fs = std::filesystem;
using NativeLogTest = HostTest;

const std::regex kLine(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \+0000 .*)");

// Every entry is one time stamp and its message; nothing in a message can start an entry of its own or
// steer the terminal that shows the log.
TEST(NativeLogLine, IsTheUtcTimeABlankAndTheMessageAsOneEntry) {
  // The 999 milliseconds show that the time is cut to whole seconds: the stamp must read 13:04:05,
  // not 13:04:06.
  const WallTime time = std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} + std::chrono::hours(13) +
                        std::chrono::minutes(4) + std::chrono::seconds(5) + std::chrono::milliseconds(999);
  struct Row {
    const char* name;
    std::string message;
    std::string entry;  // after the time stamp
  };
  // A line feed or CR LF becomes a break with two blanks of indent, while a carriage return on its
  // own is escaped as \r. The controls row gives its length, 13, because the text holds a NUL at
  // which a plain C string would end. The C1 row splits its literal after \x9B, or the 1 that
  // follows would be read as part of the hex escape.
  const std::vector<Row> rows = {
      {"plain", "displays: awake", "displays: awake\n"},
      {"line breaks continue indented", "two\nlines\r\nthree", "two\n  lines\n  three\n"},
      {"a forged entry stays inside", "ok\n2024-01-01 00:00:00 +0000 forged",
       "ok\n  2024-01-01 00:00:00 +0000 forged\n"},
      {"trailing breaks are dropped", "done\n\n", "done\n"},
      {"controls are escaped", std::string("a\tb\rc\x1b[2Jd\x7f\0e", 13), "a\\tb\\rc\\x1b[2Jd\\x7f\\x00e\n"},
      {"C1 controls and separators", "x\xC2\x9B" "1m\xE2\x80\xA8y\xE2\x80\xA9", "x\\u009b1m\\u2028y\\u2029\n"},
      {"other text as it is", "caf\xC3\xA9 \xC2\xA0\\n", "caf\xC3\xA9 \xC2\xA0\\n\n"},
      {"ill-formed UTF-8 repaired", "bad \xC3", "bad \xEF\xBF\xBD\n"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(NativeLog::line(time, row.message), "2024-05-01 13:04:05 +0000 " + row.entry) << row.name;
  }
}

TEST_F(NativeLogTest, TheFirstLineCreatesTheFolderAndTheFile) {
  ASSERT_FALSE(fs::exists(NativeLog::shared().folder()));
  debugLog("engine: hello");
  const auto lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  // regex_match has to cover the whole line, so text before the stamp fails too.
  EXPECT_TRUE(std::regex_match(lines[0], kLine));
  EXPECT_TRUE(lines[0].ends_with(" +0000 engine: hello"));
}

TEST_F(NativeLogTest, ALogOverTheLimitStartsAgainWithTheNewLine) {
  struct Row {
    const char* name;
    std::uintmax_t size;
    bool startsAgain;
  };
  // The limit is tested against the size before the new line is added, so a file exactly at the
  // limit still grows past it.
  const Row rows[] = {{"at the limit", NativeLog::kSizeLimit, false},
                      {"one byte over", NativeLog::kSizeLimit + 1, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::create_directories(NativeLog::shared().folder());
    {
      std::ofstream file(logPath(), std::ios::trunc);
      // The line feed is the last byte, so size - 1 letters make a file of exactly row.size bytes.
      file << std::string(row.size - 1, 'x') << '\n';
    }
    debugLog("next");
    const auto size = fs::file_size(logPath());
    // The stamp has a fixed width, so any date serves to work out the length: 26 characters of
    // stamp and blank, 4 of message and the line feed make 31.
    const std::size_t lineSize = std::string("2024-05-01 13:04:05 +0000 next\n").size();
    EXPECT_EQ(size, row.startsAgain ? lineSize : row.size + lineSize);
  }
}

TEST_F(NativeLogTest, LinesFromManyThreadsAndAnotherWriterNeverMix) {
  // Creates the file before the threads start, since the other writer passes MissingLog::drop.
  // This line is also the 1 in the total below.
  debugLog("start");
  constexpr int kThreads = 6;
  constexpr int kEach = 150;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) debugLog("thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  }
  // The watchdog appends its own lines to the same file, from another process, the way it always does.
  threads.emplace_back([path = logPath()] {
    for (int i = 0; i < kEach; ++i) {
      const std::string line = "2024-05-01 13:04:05 +0000 guard: beat " + std::to_string(i) + "\n";
      EXPECT_TRUE(files::appendLogEntry(path, line, files::MissingLog::drop));
    }
  });
  for (auto& thread : threads) thread.join();
  const auto lines = logLines();
  // 1 + 6 * 150 + 150 = 1051 lines; a lost line or two joined ones change the count.
  EXPECT_EQ(lines.size(), 1u + kThreads * kEach + kEach);
  // The thread number is a single \d, so kThreads can't go above 10 without a change here.
  const std::regex ours(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \+0000 (start|thread \d line \d+|guard: beat \d+))");
  for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, ours)) << line;
}

TEST_F(NativeLogTest, LibraryLinesAreRepairedAndANullLineIsJustTheTime) {
  mosaro_log(nullptr);
  // A lone E9 byte is not UTF-8; it comes out as U+FFFD, the bytes EF BF BD.
  mosaro_log("ui: caf\xE9");
  const auto lines = logLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with("+0000 "));
  EXPECT_EQ(lines[0].size(), std::string("2024-05-01 13:04:05 +0000 ").size());
  EXPECT_TRUE(lines[1].ends_with("ui: caf\xEF\xBF\xBD"));

  mosaro_log("ui: first\n2024-05-01 13:04:05 +0000 engine: forged");
  const auto after = logLines();
  // logLines() gives the whole log again: the two lines from before and the two of this entry.
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[3], "  2024-05-01 13:04:05 +0000 engine: forged") << "the second line continues the entry";
}

TEST_F(NativeLogTest, ANamedPipeInPlaceOfTheLogNeverHoldsTheCaller) {
  fs::create_directories(NativeLog::shared().folder());
  ASSERT_EQ(mkfifo(logPath().c_str(), 0644), 0);
  debugLog("engine: nobody reads this");  // would wait for a reader for ever
  // Opened without blocking, a pipe can be read before there is a writer.
  const int reader = ::open(logPath().c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  debugLog("engine: nor this");  // a reader that never reads must not hold it either
  char buffer[64];
  // read gives 0 when no writer has the pipe open and -1 when one has it open but sent nothing;
  // both mean that no line went in.
  EXPECT_LE(::read(reader, buffer, sizeof buffer), 0) << "only regular files are written";
  ::close(reader);
  // The pipe is still there, so it was not replaced by a fresh file either.
  EXPECT_EQ(fs::status(logPath()).type(), fs::file_type::fifo);
}

// A data folder where the log cannot be written (read-only, full, or something else in its place)
// must not swallow the lines: they go to standard error instead.
TEST_F(NativeLogTest, LinesThatCannotBeWrittenGoToStandardError) {
  fs::create_directories(logPath());  // a folder where the file should be
  ::testing::internal::CaptureStderr();
  debugLog("engine: kept somewhere");
  const std::string error = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(error.find(" +0000 engine: kept somewhere\n"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(logPath()));
}

}  // namespace
}  // namespace mosaro::host::testing
