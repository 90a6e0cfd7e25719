#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "CommandLine.h"
#include "Displays/DisplaySafety.h"
#include "GuardRoadKit.h"
#include "StandInRecord.h"
#include "Watch.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/sim/SimDisplayTable.h"
#include "platform/x11/ProcessInfo.h"
#include "support/ChildProcess.h"

namespace mosaro::guard {
namespace {

namespace fs = std::filesystem;
namespace safety = displays::DisplaySafety;
using namespace std::chrono_literals;
using platform::sim::SimDisplay;
using platform::sim::SimDisplayState;
using Strings = std::vector<std::string>;
using testing::DirectGuard;
using testing::environmentWith;
using testing::gone;
using testing::waitUntil;
using testing::wallSeconds;

constexpr const char* kDell = "4C2E8A10-0B1F-4D7A-9E61-2A3B4C5D6E7F";
// These texts are compared with whole log lines after the date, so they have to match the
// watchdog's wording to the letter.
const std::string kHang = "guard: Mosaro has not answered for 5 s";
const std::string kLit = "guard: laptop screen on: its monitor is gone and Mosaro did not light it";

// A laptop whose panel the main program switched off for the Dell, which is unplugged now; a bundle
// folder whose main program is a copy of the stand-in, with the real watchdog beside it; a home with
// an empty native.log. The test ends every process it learned of, and only those.
class GuardRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(data);
    std::ofstream created(log);
    for (const char* folder : {"/bin", "/libexec"}) fs::create_directories(bundle + folder);
    fs::copy_file(MOSARO_STANDIN, bundle + "/bin/Mosaro");
    fs::create_symlink(MOSARO_GUARD, bundle + "/libexec/MosaroGuard");
    std::string error;
    table = platform::sim::SimDisplayTable::inFile(root.path() + "/displays.json", error);
    ASSERT_TRUE(table) << error;
    // The order counts: panelLit() reads entry 0, the panel, and the keepers below change entry 1,
    // the monitor.
    table->change([](SimDisplayState& s) {
      SimDisplay panel;
      panel.id = 1;
      panel.connector = "eDP-1";
      panel.builtin = true;
      panel.lit = false;
      SimDisplay dell;
      dell.id = 2;
      dell.uuid = kDell;
      dell.connected = false;
      s.displays = {panel, dell};
    });
    // The three keys together say that the panel with id 1 was switched off on account of the
    // Dell. Tests that are about restarting alone set `disabled` to false first.
    defaults.setValue(domain, safety::Key::disabled, true);
    defaults.setValue(domain, safety::Key::anchors, Strings{kDell});
    defaults.setValue(domain, safety::Key::builtinId, 1);
  }

  void TearDown() override {
    // Watchdogs first, so that none starts the program again while the programs go.
    std::set<pid_t> ended;
    // A watchdog may start one more program between the reading of the record and its own end, so
    // the record is read again until a round finds no new pid, at most five times.
    for (int round = 0; round < 5; ++round) {
      bool more = false;
      for (const auto& start : testing::readStarts(record)) {
        for (const pid_t pid : {start.guard, start.pid}) {
          // Pids of 0 or below are left out because kill() would take them for whole groups of
          // processes. insert() reports a pid as new just once, so none is signalled twice from
          // here.
          if (pid > 0 && ended.insert(pid).second) {
            ::kill(pid, SIGKILL);
            more = true;
          }
        }
      }
      if (first && ended.insert(first->pid()).second) more = true;
      first.reset();
      if (!more) break;
    }
  }

  std::vector<std::string> env() const {
    return environmentWith({"HOME=" + root.path() + "/home", "MOSARO_PLATFORM=sim", "DISPLAY=",
                            "MOSARO_SIM_DISPLAYS=" + root.path() + "/displays.json", "MOSARO_STANDIN_RECORD=" + record});
  }

  // The guard's lines of native.log without their dates.
  Strings lines() const {
    Strings out;
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
      // The date fills the first 26 characters. Shorter lines are dropped before compare(), which
      // throws when its start lies past the end of the text.
      if (line.size() > 26 && line.compare(26, 7, "guard: ") == 0) out.push_back(line.substr(26));
    }
    return out;
  }
  std::size_t count(const std::string& line) const {
    const Strings all = lines();
    return static_cast<std::size_t>(std::count(all.begin(), all.end(), line));
  }
  bool logged(const std::string& line) const { return count(line) > 0; }
  // The log, and how the first stand-in ended if it did: a stand-in that ends without "q" tells its
  // watchdog it crashed, and only a signal from outside ends it so.
  std::string logText() const {
    std::ifstream in(log);
    std::ostringstream text;
    text << in.rdbuf();
    // A wait of 0 ms just asks. A negative status is a signal, so -9 is printed as "signal 9".
    if (const auto status = first ? first->wait(0ms) : std::nullopt) {
      text << "the first stand-in ended with " << (*status < 0 ? "signal " : "status ") << std::abs(*status) << "\n";
    }
    return text.str();
  }

  std::vector<testing::StandInStart> starts() const { return testing::readStarts(record); }
  // Starts the stand-in from the bundle and waits until its watchdog watches it.
  void startFirst() {
    first = std::make_unique<mosaro::testing::ChildProcess>(std::vector<std::string>{bundle + "/bin/Mosaro"}, env());
    ASSERT_TRUE(waitUntil([&] { return !starts().empty() && starts()[0].guard > 0; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return logged("guard: watching Mosaro " + std::to_string(first->pid())); }, 10s)) << logText();
  }
  bool panelLit() const { return table->read().displays.at(0).lit; }

  // Members are initialised in this order, and the paths below are built from `root`, so it has to
  // stay first. It is also destroyed last, after the objects that use its folder.
  mosaro::testing::TempDir root;
  const std::string data = root.path() + "/home/Library/Application Support/Mosaro";
  const std::string log = data + "/native.log";
  const std::string bundle = root.path() + "/bundle";
  const std::string record = root.path() + "/record";
  const std::string domain = safety::defaultsSuite();
  defaults::UserDefaults defaults{data + "/Preferences"};
  std::unique_ptr<platform::sim::SimDisplayTable> table;
  std::unique_ptr<mosaro::testing::ChildProcess> first;
};

TEST_F(GuardRoad, ABadCommandLineGivesTheUsageAndStatusTwoAndLogsNothing) {
  // The cases are a process id with a letter in it, a missing bundle folder and no arguments at
  // all.
  for (const Strings& arguments : {Strings{"12a", bundle}, Strings{"123"}, Strings{}}) {
    Strings argv = {MOSARO_GUARD};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    mosaro::testing::ChildProcess guard(argv, env());
    EXPECT_EQ(guard.wait(10s), 2);
    EXPECT_EQ(guard.errorOutput(), kUsage);
  }
  EXPECT_EQ(logText(), "");
}

class GuardQuitRoad : public GuardRoad, public ::testing::WithParamInterface<bool> {};

TEST_P(GuardQuitRoad, AQuitThenTheEndOfInputEndsTheWatchdogWithStatusZero) {
  const bool withLog = GetParam();
  if (!withLog) fs::remove(log);
  // The process watched is the test itself, which lives on: the watchdog can end here because of
  // the "q" and the closed pipe, not because its program died.
  DirectGuard guard({MOSARO_GUARD, std::to_string(::getpid()), bundle}, env());
  guard.send(".");
  guard.send("q");
  guard.closeInput();
  EXPECT_EQ(guard.wait(10s), 0);
  // The panel was dark for an unplugged monitor, yet after a proper quit it stays so and nothing
  // is started.
  EXPECT_FALSE(panelLit());
  EXPECT_TRUE(starts().empty());
  if (withLog) {
    EXPECT_EQ(lines(), (Strings{"guard: watching Mosaro " + std::to_string(::getpid()), "guard: Mosaro quit"}));
  } else {
    EXPECT_FALSE(fs::exists(log)) << "the watchdog never makes the log";
  }
}

INSTANTIATE_TEST_SUITE_P(Log, GuardQuitRoad, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "WithLog" : "WithoutLog"; });

TEST_F(GuardRoad, AKilledProgramIsStartedOnceAndItsOldWatchdogLeavesWhenTheNewOneSettled) {
  // With the panel no longer marked as switched off, the test is about the restart alone.
  defaults.setValue(domain, safety::Key::disabled, false);
  startFirst();
  const pid_t firstGuard = starts()[0].guard;
  const double killedAt = wallSeconds();
  first->signal(SIGKILL);
  first->wait(10s);

  ASSERT_TRUE(waitUntil([&] { return starts().size() == 2 && starts()[1].guard > 0; }, 10s)) << logText();
  const auto second = starts()[1];
  EXPECT_NE(second.facts.at("parent"), std::to_string(firstGuard)) << "the watchdog's grandchild, not its child";
  EXPECT_EQ(second.facts.at("in"), "/dev/null");
  EXPECT_EQ(second.facts.at("others"), "0");
  ASSERT_TRUE(waitUntil([&] { return gone(firstGuard); }, 10s));
  // The watchdog ages the instance from its process start (in clock ticks), a little before the stand-in
  // notes "at" once it runs: allow that much.
  const double settledAt = std::stod(second.facts.at("at")) + 3.0 - 0.5;
  // With an "at" of 1000.0 the old watchdog may be gone from 1002.5 on: 3 s of age less the half
  // second allowed.
  EXPECT_GE(wallSeconds(), settledAt) << "left only once the new instance was over 3 s old";

  EXPECT_EQ(count("guard: Mosaro is gone without quitting (crash or kill)"), 1u) << logText();
  EXPECT_EQ(count("guard: starting Mosaro again"), 1u);
  EXPECT_TRUE(logged("guard: watching Mosaro " + std::to_string(second.pid))) << "the new instance is watched";
  const auto history = defaults.numberList(domain, Watch::restartsKey);
  ASSERT_TRUE(history);
  ASSERT_EQ(history->size(), 1u);
  // The stored time lies between the kill and the new program's own first note, so it is that of
  // the restart, in seconds of the wall clock like wallSeconds().
  EXPECT_GE(history->at(0), killedAt);
  EXPECT_LE(history->at(0), std::stod(second.facts.at("at")));
  EXPECT_EQ(starts().size(), 2u);
}

TEST_F(GuardRoad, KillsWithinAMinuteAreAnsweredThreeTimesThenRefused) {
  defaults.setValue(domain, safety::Key::disabled, false);
  startFirst();
  for (std::size_t n = 1; n <= 3; ++n) {
    // Round n kills start n - 1 and waits for n + 1 entries: the first round kills entry 0 and
    // waits for two. After three rounds there are four starts, the original and three restarts.
    const pid_t victim = starts().at(n - 1).pid;
    ASSERT_GT(victim, 0);
    // The first program is the test's own child and is reaped through its handle. The later ones
    // were started by watchdogs, so the test has just their pids.
    if (n == 1) {
      first->signal(SIGKILL);
      first->wait(10s);
    } else {
      ::kill(victim, SIGKILL);
    }
    ASSERT_TRUE(waitUntil([&] { return starts().size() == n + 1 && starts()[n].guard > 0; }, 10s)) << logText();
  }
  const pid_t lastGuard = starts()[3].guard;
  ::kill(starts()[3].pid, SIGKILL);
  ASSERT_TRUE(waitUntil([&] { return logged("guard: Mosaro crashed 3 times in 5 min: not starting it again"); }, 10s))
      << logText();
  // The refused fourth restart adds nothing to the stored history.
  EXPECT_EQ(defaults.numberList(domain, Watch::restartsKey).value_or(std::vector<double>{}).size(), 3u);
  // Nothing starts, and the refusing watchdog stays.
  EXPECT_FALSE(waitUntil([&] { return starts().size() > 4 || gone(lastGuard); }, 2500ms)) << logText();
  EXPECT_EQ(count("guard: starting Mosaro again"), 3u);
}

TEST_F(GuardRoad, AHungProgramHasTheScreenLitSixSecondsLaterAndIsNeverRestarted) {
  startFirst();
  // A stopped process still exists and keeps its pipe open, so the watchdog meets silence, not an
  // end of input.
  first->signal(SIGSTOP);
  ASSERT_TRUE(waitUntil([&] { return logged(kHang); }, 10s)) << logText();
  const auto hungAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(waitUntil([&] { return panelLit(); }, 10s)) << logText();
  // The clock starts when the test sees the log line, up to one poll after it was written, so the
  // bound lies half a second under the 6 s.
  EXPECT_GE(std::chrono::steady_clock::now() - hungAt, 5500ms);
  // The line comes once the keys are stored.
  ASSERT_TRUE(waitUntil([&] { return logged(kLit); }, 5s)) << logText();
  // Lighting the panel also takes back the stored reason for its being dark: the flag is false and
  // the list of anchors empty.
  EXPECT_EQ(defaults.boolValue(domain, safety::Key::disabled), false);
  EXPECT_EQ(defaults.textList(domain, safety::Key::anchors), Strings{});

  first->signal(SIGCONT);
  ASSERT_TRUE(waitUntil([&] { return logged("guard: Mosaro answers again"); }, 10s)) << logText();
  // The whole silence gives one line, not one for each tick, and a program that answers again is
  // left running.
  EXPECT_EQ(count(kHang), 1u);
  EXPECT_EQ(starts().size(), 1u);
  EXPECT_FALSE(logged("guard: starting Mosaro again"));
}

// What keeps the dark panel meant to be: the watchdog never lights it, and once that goes it waits 6 s
// more before it does.
struct Keeper {
  const char* name;
  // Called with true it sets up the reason for the dark panel, with false it takes that reason
  // away.
  std::function<void(SimDisplayState&, bool on)> set;
};

class GuardKeeperRoad : public GuardRoad, public ::testing::WithParamInterface<Keeper> {};

TEST_P(GuardKeeperRoad, KeepsTheScreenDarkThenCountsSixSecondsAnew) {
  // Set before the program starts, so that the reason already holds when the silence begins.
  table->change([&](SimDisplayState& s) { GetParam().set(s, true); });
  startFirst();
  first->signal(SIGSTOP);
  ASSERT_TRUE(waitUntil([&] { return logged(kHang); }, 10s)) << logText();
  // 7.5 s is longer than the 6 s after which the panel would be lit without a keeper.
  EXPECT_FALSE(waitUntil([&] { return panelLit() || logged(kLit); }, 7500ms)) << logText();

  // Taken before the change: the table's write may return well after the watchdog can read it (a slow
  // disk syncs the folder after the rename).
  const auto releasedAt = std::chrono::steady_clock::now();
  table->change([&](SimDisplayState& s) { GetParam().set(s, false); });
  ASSERT_TRUE(waitUntil([&] { return panelLit(); }, 10s)) << logText();
  // A count that had gone on under the keeper would light the panel almost at once; 5 s or more
  // shows that it began anew, with a margin under the 6 s.
  EXPECT_GE(std::chrono::steady_clock::now() - releasedAt, 5s);
  first->signal(SIGCONT);
}

INSTANTIATE_TEST_SUITE_P(Keepers, GuardKeeperRoad,
                         ::testing::Values(Keeper{"AnchorOnline", [](SimDisplayState& s, bool on) { s.displays.at(1).connected = on; }},
                                           Keeper{"DisplayAsleep",
                                                  [](SimDisplayState& s, bool on) {
                                                    // The monitor is connected under another uuid, so it
                                                    // is not the anchor and its sleep alone keeps the
                                                    // panel dark. On release it stays connected but
                                                    // awake, and the panel is lit all the same.
                                                    s.displays.at(1).connected = true;
                                                    s.displays.at(1).uuid = "another monitor";
                                                    s.displays.at(1).asleep = on;
                                                  }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuardRoad, WithoutADisplayIdEveryTickTellsTheFailure) {
  // The panel is still in the table; what is missing is its stored id.
  defaults.removeValue(domain, safety::Key::builtinId);
  startFirst();
  first->signal(SIGSTOP);
  // Three equal lines show that the attempt is repeated and not given up after the first failure.
  ASSERT_TRUE(waitUntil([&] { return count("guard: laptop screen on failed: noBuiltIn") >= 3; }, 20s)) << logText();
  EXPECT_FALSE(panelLit());
  // A failed attempt leaves the keys as they were, so the next tick finds the same task.
  EXPECT_EQ(defaults.boolValue(domain, safety::Key::disabled), true);
  EXPECT_EQ(defaults.textList(domain, safety::Key::anchors), Strings{kDell});
  first->signal(SIGCONT);
}

}  // namespace
}  // namespace mosaro::guard
