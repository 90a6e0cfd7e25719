#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/LogFile.h"
#include "support/ChildProcess.h"

namespace mosaro::files {
namespace {

std::string textOf(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each entry starts a line of its own, also after one that a full disk cut short; a named pipe in the
// log's place is left alone without blocking.
TEST(LogFile, EveryEntryStartsALineOfItsOwn) {
  struct Row {
    const char* name;
    const char* before;  // the log's text before the entry; nullptr: no file
    MissingLog missing;
    bool written;
    const char* after;
  };
  const Row rows[] = {
      {"missing, made", nullptr, MissingLog::create, true, "b\n"},
      {"missing, dropped", nullptr, MissingLog::drop, false, nullptr},
      {"empty", "", MissingLog::drop, true, "b\n"},
      {"whole entries", "a\n", MissingLog::drop, true, "a\nb\n"},
      {"an entry cut short", "a\nhalf an ent", MissingLog::drop, true, "a\nhalf an ent\nb\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing::TempDir dir;
    const std::string path = dir.path() + "/native.log";
    if (row.before) std::ofstream(path) << row.before;
    EXPECT_EQ(appendLogEntry(path, "b\n", row.missing), row.written);
    if (row.after) {
      EXPECT_EQ(textOf(path), row.after);
    } else {
      EXPECT_FALSE(std::filesystem::exists(path));
    }
  }
  testing::TempDir dir;
  const std::string pipe = dir.path() + "/native.log";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(appendLogEntry(pipe, "b\n", MissingLog::create));
}

}  // namespace
}  // namespace mosaro::files
