#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "ProcessTable.h"
#include "common/HomeFolder.h"
#include "ProgramLauncher.h"
#include "StandInRecord.h"
#include "support/ChildProcess.h"

namespace mosaro::guard {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A copy of the stand-in program of its own, so that no other test's processes run the same file.
std::string copyStandIn(const std::string& folder) {
  fs::create_directories(folder);
  const std::string program = folder + "/Mosaro";
  // copy_file() throws if the target exists, so each call needs a folder that holds no copy yet.
  fs::copy_file(MOSARO_STANDIN, program);
  return program;
}

template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

std::string ourFolder() { return files::dataFolderInHome().path; }

// Its environment is there only once exec() is through, a little after its program file.
bool hasEnvironment(pid_t pid) {
  std::ifstream environment("/proc/" + std::to_string(pid) + "/environ");
  // A process that is gone has no file to open, and peek() then gives the end of file as well, so
  // the answer is false in both cases.
  return environment.peek() != std::ifstream::traits_type::eof();
}

bool runs(const std::string& program, pid_t pid) {
  std::error_code error;
  // Between fork and exec the link still names the test's own program, so equality means that
  // exec() took place. The kernel gives the resolved path, hence `program` must contain no links.
  // For a process that is gone the error overload returns an empty path instead of throwing.
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) == fs::path(program);
}

TEST(GuardProcessTable, ListsTheProcessesOfTheVeryProgramFileWithTheirLaunchDates) {
  mosaro::testing::TempDir dir;
  const std::string program = copyStandIn(dir.path() + "/bin");
  const std::string copy = copyStandIn(dir.path() + "/elsewhere");
  fs::create_symlink(program, dir.path() + "/link");
  const auto before = std::chrono::system_clock::now();
  mosaro::testing::ChildProcess instance({program}, {"MOSARO_STANDIN_RECORD="});
  mosaro::testing::ChildProcess stranger({copy}, {"MOSARO_STANDIN_RECORD="});
  // Both have to run before the list is taken, or the stranger's absence from it would prove
  // nothing.
  ASSERT_TRUE(waitUntil([&] { return runs(program, instance.pid()) && runs(copy, stranger.pid()); }));

  // The kernel never names the link as the program file, so finding the instance through it shows
  // that the table resolves the path it is given.
  for (const std::string& path : {program, dir.path() + "/link"}) {
    const auto listed = ProcessTable(path, ourFolder()).list();
    ASSERT_EQ(listed.size(), 1u) << path;
    EXPECT_EQ(listed[0].pid, instance.pid());
    EXPECT_FALSE(listed[0].terminated);
    ASSERT_TRUE(listed[0].launched);
    // The kernel counts starts in ticks of 10 ms.
    EXPECT_GE(*listed[0].launched, before - 1s);
    EXPECT_LE(*listed[0].launched, std::chrono::system_clock::now());
  }
  // A program file that does not exist gives an empty list, not an exception.
  EXPECT_TRUE(ProcessTable(dir.path() + "/missing", ourFolder()).list().empty());
}

// One user may run the program for two data folders (two homes, two X sessions): each is watched on
// its own, so a copy for another folder never makes a watchdog step aside.
TEST(GuardProcessTable, OnlyProcessesOfTheSameDataFolderAreInstances) {
  mosaro::testing::TempDir dir;
  const std::string program = copyStandIn(dir.path() + "/bin");
  const std::string ours = dir.path() + "/home";
  std::filesystem::create_directories(ours);
  std::filesystem::create_directory_symlink(ours, dir.path() + "/linked-home");
  struct Row {
    const char* name;
    std::vector<std::string> env;
    bool listed;
  };
  // The first three rows write one folder in three ways, so paths have to be compared by what they
  // lead to. In the last row a relative HOME does not keep the process out of the list.
  const std::vector<Row> rows = {
      {"the same home", {"HOME=" + ours}, true},
      {"the same home written with a trailing slash", {"HOME=" + ours + "/"}, true},
      {"the same home reached through a link", {"HOME=" + dir.path() + "/linked-home"}, true},
      {"another home", {"HOME=" + dir.path() + "/other"}, false},
      {"a home that is no absolute path", {"HOME=relative"}, true},
  };
  const std::string folder = files::dataFolderFor(ours.c_str()).path;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> env = row.env;
    env.emplace_back("MOSARO_STANDIN_RECORD=");
    mosaro::testing::ChildProcess instance({program}, env);
    // The program file alone is not enough to wait for: the data folder is read from the
    // environment, which shows up a little later.
    ASSERT_TRUE(waitUntil([&] { return runs(program, instance.pid()) && hasEnvironment(instance.pid()); }));
    const auto listed = ProcessTable(program, folder).list();
    EXPECT_EQ(listed.size(), row.listed ? 1u : 0u);
    // All rows run the same program file. An instance left running would be counted in the next
    // row too.
    instance.signal(SIGKILL);
    instance.wait(10s);
  }
  // Without HOME the account's home counts, as for the program itself.
  mosaro::testing::ChildProcess homeless({"/usr/bin/env", "-u", "HOME", program}, {"MOSARO_STANDIN_RECORD="});
  // env replaces itself by the program under the same pid, so this also waits until env is no
  // longer the file that runs.
  ASSERT_TRUE(waitUntil([&] { return runs(program, homeless.pid()) && hasEnvironment(homeless.pid()); }));
  // The null pointer stands for a HOME that is not set, as getenv() would report it.
  EXPECT_EQ(ProcessTable(program, files::dataFolderFor(nullptr).path).list().size(), 1u);
  EXPECT_EQ(ProcessTable(program, folder).list().size(), 0u);
  homeless.signal(SIGKILL);
  homeless.wait(10s);
}

// The data folder comes from the first HOME of the environment, as getenv() takes it; an environment
// that is empty (the process is still inside exec()) or missing says nothing.
TEST(GuardProcessTable, TheDataFolderOfAProcessComesFromItsEnvironment) {
  mosaro::testing::TempDir proc;
  struct Row {
    const char* name;
    std::optional<std::string> environment;
    std::optional<std::string> folder;
  };
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes between the entries; a string made from a plain literal
  // would end at the first one, and "LANG=C" would be all that is left.
  const std::vector<Row> rows = {
      {"a home", "LANG=C\0HOME=/home/a\0PATH=/bin\0"s, "/home/a/Library/Application Support/Mosaro"},
      {"the first of two", "HOME=/home/a\0HOME=/home/b\0"s, "/home/a/Library/Application Support/Mosaro"},
      {"the last entry without its end", "A=1\0HOME=/home/c"s, "/home/c/Library/Application Support/Mosaro"},
      {"empty, inside exec()", ""s, std::nullopt},
      {"no such process", std::nullopt, std::nullopt},
  };
  int pid = 100;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows get the pids 101 to 105. The last has no folder at all, which is how a missing
    // process looks.
    ++pid;
    if (row.environment) {
      fs::create_directories(proc.path() + "/" + std::to_string(pid));
      std::ofstream(proc.path() + "/" + std::to_string(pid) + "/environ", std::ios::binary) << *row.environment;
    }
    EXPECT_EQ(ProcessTable::dataFolderOf(pid, proc.path()), row.folder);
  }
}

TEST(GuardProcessTable, AnEndedProcessNotYetReapedIsNoRunningInstance) {
  mosaro::testing::TempDir dir;
  const std::string program = copyStandIn(dir.path() + "/bin");
  // Forked by hand, because the test has to decide when the child is reaped.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_TRUE(waitUntil([&] { return runs(program, child); }));
  // While it runs it is listed, so the check after the kill is about its end and not about a wrong
  // path.
  ASSERT_EQ(ProcessTable(program, ourFolder()).list().size(), 1u);
  ::kill(child, SIGKILL);
  siginfo_t info{};
  // WNOWAIT waits for the end but leaves the child unreaped, so its entry in /proc stays until
  // waitpid() below.
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);  // a zombie now
  // Both answers pass: the ended process may be missing from the list or be in it marked as
  // terminated.
  for (const Instance& listed : ProcessTable(program, ourFolder()).list()) EXPECT_TRUE(listed.terminated);
  ::waitpid(child, nullptr, 0);
}

// A table of processes laid out as /proc lays them out: each a folder owned by its user, with its
// program file and its stat line.
void fakeProcess(const std::string& proc, int pid, const std::string& program, uid_t owner, char state) {
  const std::string folder = proc + "/" + std::to_string(pid);
  fs::create_directories(folder);
  fs::create_symlink(program, folder + "/exe");
  // The fields follow the order of /proc/<pid>/stat: the name in brackets, then the state, and as
  // the 22nd field the start time, here 100 ticks after boot.
  std::ofstream(folder + "/stat") << pid << " (Mosaro) " << state << " 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 100 0 0\n";
  // A group of -1 leaves the group unchanged. Giving the folder to another user takes root, hence
  // the skip in the test below.
  if (::chown(folder.c_str(), owner, static_cast<gid_t>(-1)) != 0) throw std::runtime_error("chown failed");
}

TEST(GuardProcessTable, AnotherUsersCopyOfTheProgramIsNoInstance) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to hand a folder to another user";
  mosaro::testing::TempDir dir;
  const std::string program = copyStandIn(dir.path() + "/bin");
  const std::string proc = dir.path() + "/proc";
  // Process 100 runs, 101 belongs to another user and 102 is a zombie of ours. The first and the
  // last are expected, the zombie marked as terminated.
  fakeProcess(proc, 100, program, ::getuid(), 'S');
  fakeProcess(proc, 101, program, 65534, 'S');
  fakeProcess(proc, 102, program, ::getuid(), 'Z');
  fs::create_directories(proc + "/self");
  const auto listed = ProcessTable(program, ourFolder(), proc).list();
  std::vector<std::pair<std::int32_t, bool>> seen;
  for (const Instance& i : listed) seen.emplace_back(i.pid, i.terminated);
  // Folder entries come in no fixed order, so they are sorted before the comparison.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::pair<std::int32_t, bool>>{{100, false}, {102, true}}));
}

TEST(GuardLauncher, StartsTheProgramDetachedWithTheNullDeviceAndNothingOfOurs) {
  mosaro::testing::TempDir dir;
  const std::string program = copyStandIn(dir.path() + "/bin");
  const std::string record = dir.path() + "/record";
  ::setenv("MOSARO_STANDIN_RECORD", record.c_str(), 1);
  int ours[2];
  ASSERT_EQ(::pipe(ours), 0);  // inheritable, as a careless library would leave one

  // The record's variable is set in our own environment because the started program inherits it.
  // It can be removed right after, as the new process has its own copy.
  EXPECT_EQ(ProgramLauncher(program).start(), std::nullopt);
  ::unsetenv("MOSARO_STANDIN_RECORD");
  ::close(ours[0]);
  ::close(ours[1]);
  ASSERT_TRUE(waitUntil([&] { return !testing::readStarts(record).empty(); }));
  const auto start = testing::readStarts(record).at(0);
  ASSERT_GT(start.pid, 0);
  // The parent is not the test: a starter process stands between them and is gone once the program
  // runs on its own.
  EXPECT_NE(start.facts.at("parent"), std::to_string(::getpid()));
  EXPECT_EQ(start.facts.at("session"), std::to_string(start.pid)) << "a session of its own";
  for (const char* stream : {"in", "out", "err"}) EXPECT_EQ(start.facts.at(stream), "/dev/null") << stream;
  EXPECT_EQ(start.facts.at("others"), "0");
  // Cleared first, so that the ECHILD below can come from this waitpid() alone.
  errno = 0;
  EXPECT_EQ(::waitpid(start.pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD) << "never our child";
  ::kill(start.pid, SIGTERM);
}

TEST(GuardLauncher, AProgramThatCannotRunGivesTheSystemsReason) {
  mosaro::testing::TempDir dir;
  const std::string plain = dir.path() + "/Mosaro";
  std::ofstream(plain) << "not a program";
  EXPECT_EQ(ProgramLauncher(dir.path() + "/missing").start(), "No such file or directory");
  // The file is written without the execute permission, so exec() refuses it before its content
  // matters.
  EXPECT_EQ(ProgramLauncher(plain).start(), "Permission denied");
  errno = 0;
  // With -1 the question is about any child of this process, so the check also needs the tests
  // that ran before it to have reaped theirs.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD) << "the starter process was reaped";
}

}  // namespace
}  // namespace mosaro::guard
