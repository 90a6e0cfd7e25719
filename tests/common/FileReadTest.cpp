/*
 * Runs readFile over a table of files made in a temporary folder and compares the status, bytes
 * and error text with what each row expects. A row carries the function that makes its file, so
 * making and reading alternate inside one loop. A second test reads from /proc, where a file's
 * reported size says nothing about its content.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/FileRead.h"
#include "support/ChildProcess.h"

namespace mosaro::files {
namespace {

namespace fs = std::filesystem;
using Status = FileRead::Status;

// Every kind of file a user's folder can hold where Mosaro expects a small regular file. None may block
// or be loaded whole; what is refused says why, naming the file.
TEST(FileRead, ReadsOnlyRegularFilesWithinTheLimitAndNeverBlocks) {
  testing::TempDir dir;
  constexpr std::size_t kLimit = 1000;
  int heldOpen = -1;  // a FIFO with a writer: reading it would wait for ever
  struct Row {
    const char* name;
    // The answer can differ from the path given: the "under a file" row makes a plain file at p
    // but answers p + "/x", a path through something that is no folder.
    std::function<std::string(const std::string&)> make;  // makes the file, answers the path to read
    Status status;
    std::string bytes;
    const char* error;
  };
  const std::vector<Row> rows = {
      {"small file", [](const std::string& p) { std::ofstream(p) << "{}"; return p; }, Status::read, "{}", ""},
      {"empty file", [](const std::string& p) { std::ofstream{p}; return p; }, Status::read, "", ""},
      {"exactly the limit", [](const std::string& p) { std::ofstream(p) << std::string(kLimit, 'a'); return p; },
       Status::read, std::string(kLimit, 'a'), ""},
      {"one byte over", [](const std::string& p) { std::ofstream(p) << std::string(kLimit + 1, 'a'); return p; },
       Status::refused, "", "larger than 1000 bytes"},
      {"sparse and huge", [](const std::string& p) { std::ofstream{p}; fs::resize_file(p, std::uintmax_t{1} << 40); return p; },
       Status::refused, "", "larger than"},
      {"missing", [](const std::string& p) { return p; }, Status::missing, "", ""},
      {"link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); return p; },
       Status::refused, "", "not a regular file"},
      {"named pipe", [](const std::string& p) { mkfifo(p.c_str(), 0644); return p; }, Status::refused, "",
       "not a regular file"},
      {"named pipe with a writer",
       [&](const std::string& p) {
         mkfifo(p.c_str(), 0644);
         // Opening a FIFO for both reading and writing does not wait for a peer on Linux, and this
         // one descriptor then counts as its writer until it is closed after the loop.
         heldOpen = ::open(p.c_str(), O_RDWR);
         return p;
       },
       Status::refused, "", "not a regular file"},
      {"folder", [](const std::string& p) { fs::create_directory(p); return p; }, Status::refused, "",
       "not a regular file"},
      {"under a file", [](const std::string& p) { std::ofstream{p}; return p + "/x"; }, Status::failed, "",
       "Not a directory"},
      {"link to a regular file",
       [&](const std::string& p) {
         std::ofstream(p + ".target") << "ok";
         fs::create_symlink(p + ".target", p);
         return p;
       },
       Status::read, "ok", ""},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The counter gives each row a path of its own, f0, f1 and so on, so the "missing" row finds
    // nothing left by an earlier one.
    const std::string path = row.make(dir.path() + "/f" + std::to_string(n++));
    const FileRead read = readFile(path, kLimit);
    EXPECT_EQ(read.status, row.status);
    EXPECT_EQ(read.bytes, row.bytes);
    if (*row.error) {
      // A backward search from position 0 can match only at the start, so 0 means the message
      // begins with this text.
      EXPECT_EQ(read.error.rfind("could not read " + path + ": ", 0), 0u) << read.error;
      EXPECT_NE(read.error.find(row.error), std::string::npos) << read.error;
    } else {
      EXPECT_EQ(read.error, "");
    }
  }
  ::close(heldOpen);
}

TEST(FileRead, ReadsSystemFilesThatClaimNoSize) {
  const FileRead status = readFile("/proc/self/status", limit::systemFile);
  ASSERT_TRUE(status.ok()) << status.error;
  EXPECT_NE(status.bytes.find("VmRSS"), std::string::npos);
  // The kernel reports size 0 for this file, so the limit cannot be judged from that size; the
  // content itself has to be measured.
  EXPECT_EQ(readFile("/proc/self/status", 10).status, FileRead::Status::refused) << "the limit holds for them too";
}

}  // namespace
}  // namespace mosaro::files
