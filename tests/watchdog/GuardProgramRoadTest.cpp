#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "GuardRoadKit.h"
#include "ProcessTable.h"
#include "common/HomeFolder.h"
#include "support/ChildProcess.h"

namespace mosaro::guard {
namespace {

namespace fs = std::filesystem;
using testing::gone;
using testing::waitUntil;

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The process ids of the "watching Mosaro <pid>" lines, in order.
std::vector<pid_t> watched(const std::string& log) {
  std::vector<pid_t> out;
  std::istringstream lines(fileText(log));
  const std::string marker = "guard: watching Mosaro ";
  for (std::string line; std::getline(lines, line);) {
    const auto at = line.find(marker);
    if (at != std::string::npos) out.push_back(std::stoi(line.substr(at + marker.size())));
  }
  return out;
}

// The real program on the simulated desktop, from an install folder of its own (so that no other
// test's program counts as an instance), killed: its watchdog starts it once, the new instance brings
// a watchdog of its own, and the first watchdog leaves. The same program running for another home
// beside it is no instance of this one's: the watchdog does not step aside for it.
TEST(GuardProgramRoad, AKilledMosaroIsStartedAgainOnceAndWatchedByANewWatchdog) {
  mosaro::testing::TempDir home, install, otherHome;
  const fs::path build = fs::path(MOSARO_BINARY).parent_path().parent_path();
  for (const char* folder : {"/bin", "/lib", "/libexec"}) fs::create_directories(install.path() + folder);
  fs::copy_file(MOSARO_BINARY, install.path() + "/bin/Mosaro");
  fs::copy_file(build / "lib/libMosaroApp.so", install.path() + "/lib/libMosaroApp.so");
  fs::copy_file(MOSARO_GUARD, install.path() + "/libexec/MosaroGuard");
  fs::create_directories(home.path() + "/run");
  fs::permissions(home.path() + "/run", fs::perms::owner_all);
  const std::string log = home.path() + "/Library/Application Support/Mosaro/native.log";
  const std::string program = install.path() + "/bin/Mosaro";

  const std::string folder = files::dataFolderFor(home.path().c_str()).path;
  ProcessTable programs(program, folder), watchdogs(install.path() + "/libexec/MosaroGuard", folder);
  std::set<pid_t> learned;  // every watchdog seen, ended at the close
  const auto learn = [&] {
    for (const Instance& w : watchdogs.list()) learned.insert(w.pid);
  };
  struct EndLearned {
    std::set<pid_t>& pids;
    ProcessTable& programs;
    ~EndLearned() {
      for (const pid_t pid : pids)
        if (pid > 0) ::kill(pid, SIGKILL);
      for (const Instance& p : programs.list())
        if (p.pid > 0) ::kill(p.pid, SIGKILL);
    }
  } endLearned{learned, programs};

  const auto envOf = [](const mosaro::testing::TempDir& h) {
    return std::vector<std::string>{"HOME=" + h.path(), "QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + h.path() + "/run",
                                    "DISPLAY=", "MOSARO_PLATFORM=sim", "LANGUAGE=", "LC_ALL=", "LC_MESSAGES=",
                                    "LANG=en_US.UTF-8"};
  };
  // Started first, so that it has long settled when the watchdog looks for instances.
  fs::create_directories(otherHome.path() + "/run");
  fs::permissions(otherHome.path() + "/run", fs::perms::owner_all);
  const std::string otherFolder = files::dataFolderFor(otherHome.path().c_str()).path;
  ProcessTable otherWatchdogs(install.path() + "/libexec/MosaroGuard", otherFolder);
  mosaro::testing::ChildProcess other({program}, envOf(otherHome));
  ASSERT_TRUE(other.waitForError("library started", 30s)) << other.errorOutput();
  ASSERT_TRUE(waitUntil([&] { return otherWatchdogs.list().size() == 1; }, 30s));
  const pid_t otherGuard = otherWatchdogs.list().at(0).pid;
  struct EndOther {
    pid_t pid;
    ~EndOther() {
      if (pid > 0) ::kill(pid, SIGKILL);
    }
  } endOther{otherGuard};

  auto mosaro = std::make_unique<mosaro::testing::ChildProcess>(std::vector<std::string>{program}, envOf(home));
  const pid_t firstPid = mosaro->pid();
  ASSERT_TRUE(mosaro->waitForError("library started", 30s)) << mosaro->errorOutput();
  ASSERT_TRUE(waitUntil([&] { return watched(log) == std::vector<pid_t>{firstPid}; }, 30s)) << fileText(log);
  learn();
  ASSERT_EQ(learned.size(), 1u);
  const pid_t firstGuard = *learned.begin();

  mosaro->signal(SIGKILL);
  mosaro->wait(10s);
  ASSERT_TRUE(waitUntil([&] { return watched(log).size() == 2; }, 60s)) << fileText(log);
  learn();
  const pid_t secondPid = watched(log).at(1);
  EXPECT_NE(secondPid, firstPid);
  const auto running = programs.list();
  ASSERT_EQ(running.size(), 1u);
  EXPECT_EQ(running[0].pid, secondPid);

  ASSERT_TRUE(waitUntil([&] { return gone(firstGuard); }, 30s)) << fileText(log);
  const std::string text = fileText(log);
  const auto countOf = [&](const std::string& line) {
    std::size_t n = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(countOf("guard: Mosaro is gone without quitting (crash or kill)"), 1u) << text;
  EXPECT_EQ(countOf("guard: starting Mosaro again"), 1u) << text;
  EXPECT_EQ(countOf("could not start"), 0u) << text;
  learn();
  EXPECT_EQ(learned.size(), 2u) << "the new instance runs a watchdog of its own";

  // A normal quit of the new instance leaves no watchdog behind.
  ::kill(secondPid, SIGTERM);
  EXPECT_TRUE(waitUntil([&] { return gone(secondPid); }, 30s));
  for (const pid_t w : learned) EXPECT_TRUE(waitUntil([&] { return gone(w); }, 10s)) << w;
  other.signal(SIGTERM);
  EXPECT_EQ(other.wait(30s), 0);
  EXPECT_TRUE(waitUntil([&] { return gone(otherGuard); }, 10s));
}

}  // namespace
}  // namespace mosaro::guard
