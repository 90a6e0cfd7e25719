/*
 * Checks the watchdog's decisions: when a silent program counts as hung, when a dark laptop screen
 * is lit, and when a program that is gone is started again. No test waits for real time, since the
 * fixture's clock moves only when a helper sets it. Each test prepares keys and displays, feeds
 * the Watch beats or an end of input, and ticks it at chosen moments. It then reads the effects
 * from the fakes: log lines, the panel's state, the launcher's count and the stored keys. The
 * Watch is made on first use, so keys it should find from the start are set before that.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "Displays/DisplaySafety.h"
#include "Watch.h"
#include "platform/sim/SimDisplayTable.h"
#include "support/ChildProcess.h"

namespace mosaro::guard {
namespace {

using platform::sim::SimDisplay;
using platform::sim::SimDisplayState;
using Strings = std::vector<std::string>;
namespace safety = displays::DisplaySafety;

constexpr const char* kDomain = "app.mosaro.Mosaro";
constexpr const char* kDell = "4C2E8A10-0B1F-4D7A-9E61-2A3B4C5D6E7F";
constexpr std::int32_t kParent = 4242;
constexpr double kEpoch = 1'700'000'000.0;  // the wall clock when the watch is made
// The smallest step past or before a limit, for telling "exactly 5 s" from "more than 5 s".
constexpr Duration kTiny = std::chrono::microseconds(1);

WallTime wallAt(double unixSeconds) {
  return WallTime(std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(unixSeconds)));
}

// Wall and monotonic time move together here: with mono at start + 12 s, wallNow() gives kEpoch +
// 12 s. Stored restart times can therefore be compared with tick times.
class FakeClock final : public Clock {
 public:
  MonoTime now() override { return mono; }
  WallTime wallNow() override { return wallAt(kEpoch) + std::chrono::duration_cast<WallTime::duration>(mono - start); }

  // Must stay above mono, which is initialised from it.
  const MonoTime start = MonoTime() + std::chrono::hours(100);
  MonoTime mono = start;
};

class FakeInstances final : public Instances {
 public:
  std::vector<Instance> list() override { return listed; }
  std::vector<Instance> listed;
};

// Counts each attempt, the failing ones too. An empty result means the start worked, a text is the
// reason it did not.
class FakeLauncher final : public Launcher {
 public:
  std::optional<std::string> start() override {
    ++starts;
    return failure;
  }
  int starts = 0;
  std::optional<std::string> failure;
};

// The id 1 is the one the fixture stores under builtinId, which is how the watchdog finds this
// panel.
SimDisplay panel(bool lit) {
  SimDisplay d;
  d.id = 1;
  d.connector = "eDP-1";
  d.builtin = true;
  d.lit = lit;
  return d;
}

// Its uuid is the stored anchor, so connecting it brings the anchor monitor back online.
SimDisplay dell(bool connected) {
  SimDisplay d;
  d.id = 2;
  d.uuid = kDell;
  d.connected = connected;
  return d;
}

// A laptop whose panel the main program switched off for the Dell, which is gone now: the screen is
// dark with nothing to light it unless a test says otherwise.
class WatchTest : public ::testing::Test {
 public:
  WatchTest() {
    table.change([](SimDisplayState& s) { s.displays = {panel(false), dell(false)}; });
    defaults.setValue(kDomain, safety::Key::disabled, true);
    defaults.setValue(kDomain, safety::Key::anchors, Strings{kDell});
    defaults.setValue(kDomain, safety::Key::builtinId, 1);
  }

  // Makes the watch on the first call, or anew after watch_.reset(); the clock's time at that
  // moment is the one its age and first silence count from.
  Watch& watch() {
    if (!watch_) {
      watch_ = std::make_unique<Watch>(
          kParent, WatchWorld{clock, instances, launcher, displays, defaults, kDomain,
                              [this](std::string_view line) { lines.emplace_back(line); }});
    }
    return *watch_;
  }
  // Moves the clock to `at` after the watch was made and ticks there.
  std::optional<int> tickAt(Duration at) {
    // Made before the clock moves. Otherwise a first tickAt(6s) would make the watch at 6 s, and
    // no silence would have passed yet.
    watch();
    clock.mono = clock.start + at;
    return watch().tick(clock.mono);
  }
  void beatAt(Duration at, std::string_view bytes = ".") {
    watch();
    // chunk() is given no time, so the clock has to stand at the beat's moment before the bytes
    // arrive.
    clock.mono = clock.start + at;
    watch().chunk(bytes);
  }
  bool panelLit() { return table.read().displays.at(0).lit; }
  // Empties the list as well, so each check sees just the lines logged since the one before.
  Strings takeLines() { return std::exchange(lines, {}); }
  // A key that is not stored reads as JSON null.
  nlohmann::ordered_json stored(const char* key) { return defaults.value(kDomain, key).value_or(nullptr); }
  // The stored restart times as seconds after the watch was made, to the microsecond.
  std::vector<double> restartsAfterStart() {
    std::vector<double> out;
    for (double t : defaults.numberList(kDomain, Watch::restartsKey).value_or(std::vector<double>{}))
      out.push_back(std::round((t - kEpoch) * 1e6) / 1e6);
    // Near 1.7e9 a double has steps of about 0.24 microseconds, so the difference is slightly off;
    // rounding makes exact comparison with values such as 12 possible.
    return out;
  }

  testing::TempDir folder;
  // Opened in the folder above, so the folder has to be declared first.
  defaults::UserDefaults defaults{folder.path()};
  platform::sim::SimDisplayTable table;
  platform::sim::SimTableDisplays displays{table};
  FakeClock clock;
  FakeInstances instances;
  FakeLauncher launcher;
  Strings lines;
  // Declared last so that it is destroyed first, while the clock, displays and launcher it works
  // with still exist.
  std::unique_ptr<Watch> watch_;
};

const std::string kHang = "Mosaro has not answered for 5 s";
const std::string kGone = "Mosaro is gone without quitting (crash or kill)";
const std::string kLit = "laptop screen on: its monitor is gone and Mosaro did not light it";

// The flag is off so that the dark panel adds no lines. The last beat at 62 s moves the limit to
// 67 s, which itself is still no hang.
TEST_F(WatchTest, AHangStartsJustPastFiveSecondsAndIsToldOncePerHang) {
  defaults.setValue(kDomain, safety::Key::disabled, false);
  EXPECT_EQ(tickAt(5s), std::nullopt);
  EXPECT_TRUE(takeLines().empty()) << "exactly 5 s without a beat is no hang";
  tickAt(5s + kTiny);
  tickAt(6s);
  tickAt(60s);
  EXPECT_EQ(takeLines(), Strings{kHang});

  beatAt(61s);
  beatAt(62s);
  EXPECT_EQ(takeLines(), Strings{"Mosaro answers again"});
  tickAt(67s);
  EXPECT_TRUE(takeLines().empty());
  tickAt(67s + kTiny);
  EXPECT_EQ(takeLines(), Strings{kHang}) << "a new hang is told again";
}

// Only the end of input after a "q" is a quit. With the last beat at 2 s, the first hung tick is
// at 8 s, so the panel is lit at 14 s, within the loop.
TEST_F(WatchTest, AQuitAnywhereInAChunkEndsTheWatchdogWithoutLightingOrRestarting) {
  beatAt(1s, ".q.");
  EXPECT_TRUE(watch().quitNormally());
  beatAt(2s, "...");
  EXPECT_TRUE(watch().quitNormally()) << "later beats never undo a quit";
  // A quit alone changes nothing: a hang after it still lights the screen.
  for (int s = 8; s <= 20; ++s) tickAt(std::chrono::seconds(s));
  EXPECT_TRUE(panelLit());
  // Lighting turned the panel on and cleared the flag. Both are put back so that the tick after
  // the quit would have something to light if it wrongly tried.
  table.change([](SimDisplayState& s) { s.displays.at(0).lit = false; });
  defaults.setValue(kDomain, safety::Key::disabled, true);
  takeLines();

  watch().endOfFile();
  watch().endOfFile();
  EXPECT_EQ(takeLines(), Strings{"Mosaro quit"});
  // A value from tick() means the watchdog is to end, with 0 as its result; nullopt means go on.
  EXPECT_EQ(tickAt(21s), 0);
  EXPECT_FALSE(panelLit());
  EXPECT_EQ(stored(safety::Key::disabled), true);
  EXPECT_EQ(launcher.starts, 0);
  EXPECT_TRUE(takeLines().empty());
}

// The dark time counts from the first tick that finds the hang, here 6 s, and not from the last
// beat. The limit is inclusive: 12 s lights, a microsecond less does not.
TEST_F(WatchTest, TheScreenIsLitWhenItHasBeenDarkForSixSecondsAndTheKeysSaySo) {
  tickAt(6s);
  EXPECT_EQ(watch().darkSince(), clock.start + 6s);
  tickAt(12s - kTiny);
  EXPECT_FALSE(panelLit()) << "just before 6 s";
  EXPECT_EQ(takeLines(), Strings{kHang});
  tickAt(12s);
  EXPECT_TRUE(panelLit()) << "at 6 s";
  EXPECT_EQ(takeLines(), Strings{kLit});
  EXPECT_EQ(stored(safety::Key::disabled), false);
  EXPECT_EQ(stored(safety::Key::anchors), nlohmann::ordered_json::array());
  EXPECT_EQ(stored(safety::Key::builtinId), 1) << "the display id is left alone";
  EXPECT_EQ(watch().darkSince(), std::nullopt);
  tickAt(20s);
  EXPECT_TRUE(takeLines().empty()) << "lit once";
}

// Each row: what keeps the dark screen meant to be. The watchdog never lights it then, and counts the
// 6 s anew from the first tick after that changed.
struct Keeper {
  const char* name;
  // Called with true to put the reason in place and with false to take it away.
  std::function<void(WatchTest&, bool on)> set;
};

class WatchKeeperTest : public WatchTest, public ::testing::WithParamInterface<Keeper> {};

// The ticks from 6 s to 30 s cover far more than 6 s of darkness, yet none of it counts. The tick
// at 31 s starts the count, so the panel is lit at 37 s.
TEST_P(WatchKeeperTest, KeepsTheScreenDarkAndCountsSixSecondsAnewWhenItGoes) {
  GetParam().set(*this, true);
  tickAt(5s + kTiny);
  EXPECT_EQ(takeLines(), Strings{kHang});
  for (int s = 6; s <= 30; ++s) tickAt(std::chrono::seconds(s));
  EXPECT_FALSE(panelLit());
  EXPECT_EQ(watch().darkSince(), std::nullopt);
  EXPECT_TRUE(takeLines().empty());

  GetParam().set(*this, false);
  tickAt(31s);
  tickAt(37s - kTiny);
  EXPECT_FALSE(panelLit());
  tickAt(37s);
  EXPECT_TRUE(panelLit());
  EXPECT_EQ(takeLines(), Strings{kLit});
}

INSTANTIATE_TEST_SUITE_P(
    Keepers, WatchKeeperTest,
    ::testing::Values(
        Keeper{"AnchorMonitorOnline",
               [](WatchTest& t, bool on) { t.table.change([&](SimDisplayState& s) { s.displays.at(1).connected = on; }); }},
        Keeper{"ADisplayAsleep",
               [](WatchTest& t, bool on) {
                 // The second display is connected under a uuid that is no anchor, so being asleep
                 // is the one thing that keeps the screen dark. Awake, it does not stop the
                 // lighting.
                 t.table.change([&](SimDisplayState& s) {
                   s.displays.at(1).connected = true;
                   s.displays.at(1).uuid = "another monitor";
                   s.displays.at(1).asleep = on;
                 });
               }},
        Keeper{"NotSwitchedOffByMosaro",
               [](WatchTest& t, bool on) { t.defaults.setValue(kDomain, safety::Key::disabled, !on); }},
        Keeper{"FlagOfAnotherType",
               [](WatchTest& t, bool on) {
                 // The text "true" is not the boolean true and must not pass for it.
                 t.defaults.setValue(kDomain, safety::Key::disabled, on ? nlohmann::ordered_json("true") : nlohmann::ordered_json(true));
               }}),
    [](const auto& info) { return std::string(info.param.name); });

// With no anchors stored, a connected monitor is nobody's anchor, so it does not hold back the
// lighting.
TEST_F(WatchTest, AnEmptyAnchorListNeverCountsAsOnline) {
  defaults.removeValue(kDomain, safety::Key::anchors);
  table.change([](SimDisplayState& s) { s.displays.at(1).connected = true; });
  tickAt(6s);
  tickAt(12s);
  EXPECT_TRUE(panelLit());
}

TEST_F(WatchTest, TheDarkTimeOfAnEarlierHangSurvivesTheBeatsAfterIt) {
  tickAt(6s);  // hung: dark since now
  beatAt(8s);
  // At 13 s the silence since the beat at 8 s is exactly 5 s, so none of these ticks is hung and
  // the dark time from 6 s stays.
  for (int s = 9; s <= 13; ++s) tickAt(std::chrono::seconds(s));
  EXPECT_EQ(watch().darkSince(), clock.start + 6s);
  tickAt(13s + kTiny);  // the next hang lights at its first tick, 6 s after the first one's
  EXPECT_TRUE(panelLit());
  EXPECT_EQ(takeLines(), (Strings{kHang, "Mosaro answers again", kHang, kLit}));
}

// The keys stay as they were after a failure, so the next tick can try again. Clearing them would
// leave the screen dark for good.
TEST_F(WatchTest, AFailureToLightIsToldEveryTickAndKeepsTheKeys) {
  defaults.removeValue(kDomain, safety::Key::builtinId);
  tickAt(6s);
  tickAt(12s);
  tickAt(13s);
  tickAt(14s);
  EXPECT_EQ(takeLines(), (Strings{kHang, "laptop screen on failed: noBuiltIn", "laptop screen on failed: noBuiltIn",
                                  "laptop screen on failed: noBuiltIn"}));
  EXPECT_EQ(stored(safety::Key::disabled), true);
  EXPECT_EQ(stored(safety::Key::anchors), Strings{kDell});
  EXPECT_EQ(watch().darkSince(), clock.start + 6s);

  defaults.setValue(kDomain, safety::Key::builtinId, 1);
  // Refuses one request only: the tick at 15 s fails and the one at 16 s lights the panel.
  table.change([](SimDisplayState& s) { s.script.refuseRequests = 1; });
  tickAt(15s);
  tickAt(16s);
  EXPECT_EQ(takeLines(), (Strings{"laptop screen on failed: refused:1001", kLit}));
}

// Lighting and restart happen in the same tick, in that order. The second endOfFile() adds no
// line.
TEST_F(WatchTest, AGoneProgramHasTheScreenLitFirstThenOneRestart) {
  tickAt(6s);  // hung and dark
  watch().endOfFile();
  watch().endOfFile();
  tickAt(12s);
  EXPECT_EQ(takeLines(), (Strings{kHang, kGone, kLit, "starting Mosaro again"}));
  EXPECT_EQ(launcher.starts, 1);
  EXPECT_EQ(restartsAfterStart(), std::vector<double>{12});

  // Never a second decision, even when the start failed and nobody came.
  for (int s = 13; s <= 100; ++s) EXPECT_EQ(tickAt(std::chrono::seconds(s)), std::nullopt);
  EXPECT_EQ(launcher.starts, 1);
  EXPECT_TRUE(takeLines().empty());
}

// The time is stored even though the start failed, so failed starts count towards the limit, and
// the tick at 2 s does not try again.
TEST_F(WatchTest, AFailedStartIsToldAfterTheRestartWasRecorded) {
  launcher.failure = "No such file or directory";
  watch().endOfFile();
  tickAt(1s);
  tickAt(2s);
  EXPECT_EQ(takeLines(), (Strings{kGone, "starting Mosaro again", "could not start Mosaro: No such file or directory"}));
  EXPECT_EQ(launcher.starts, 1);
  EXPECT_EQ(restartsAfterStart(), std::vector<double>{1});
}

// The restart limit: which stored times count, by their age and the watchdog's own age.
struct History {
  const char* name;
  // A negative value lies ahead of the clock.
  std::vector<double> ago;  // stored restart times, seconds before the decision
  Duration watchdogAge;     // at the decision
  bool starts;
  std::vector<double> agoAfter;  // the stored times afterwards, seconds before the decision
};

class WatchHistoryTest : public WatchTest, public ::testing::WithParamInterface<History> {};

TEST_P(WatchHistoryTest, CountsRecentRestartsOfAShortRun) {
  const History& h = GetParam();
  const double age = std::chrono::duration<double>(h.watchdogAge).count();
  nlohmann::ordered_json times = nlohmann::ordered_json::array();
  // Dated back from the decision: at an age of 30 s, a restart 299 s ago is stored as kEpoch -
  // 269.
  for (double a : h.ago) times.push_back(kEpoch + age - a);
  defaults.setValue(kDomain, Watch::restartsKey, times);
  defaults.setValue(kDomain, safety::Key::disabled, false);
  watch().endOfFile();
  // Drops the line about the program being gone, so that only the decision's line is compared.
  takeLines();
  tickAt(h.watchdogAge);
  EXPECT_EQ(takeLines(), Strings{h.starts ? "starting Mosaro again" : "Mosaro crashed 3 times in 5 min: not starting it again"});
  EXPECT_EQ(launcher.starts, h.starts ? 1 : 0);
  std::vector<double> expected;
  for (double a : h.agoAfter) expected.push_back(std::round((age - a) * 1e6) / 1e6);
  EXPECT_EQ(restartsAfterStart(), expected);
}

// Three times less than 300 s old refuse a start, unless the watchdog is more than 60 s old. A
// refusal leaves the list as it was; a start keeps the times that still count and appends its own,
// the 0.
INSTANTIATE_TEST_SUITE_P(
    Limits, WatchHistoryTest,
    ::testing::Values(History{"ThreeRecentRestartsRefuse", {299, 200, 100}, 30s, false, {299, 200, 100}},
                      History{"ATimeExactly300SecondsOldNoLongerCounts", {300, 200, 100}, 30s, true, {200, 100, 0}},
                      History{"AWatchdogAgedExactly60SecondsStillCounts", {299, 200, 100}, 60s, false, {299, 200, 100}},
                      History{"AWatchdogPast60SecondsForgivesThemAll", {299, 200, 100}, 60s + kTiny, true, {0}},
                      History{"TwoCountAndTheThirdIsStarted", {50, 20}, 0s, true, {50, 20, 0}},
                      // Restarts recorded before the clock was set back an hour.
                      History{"TimesAheadOfTheClockAreDropped", {-3600, -3500, 100}, 30s, true, {100, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WatchTest, AHistoryThatIsNotAListOfNumbersReadsAsEmptyAndIsReplaced) {
  // One wrong element spoils the whole list: the two valid numbers around "x" are not kept.
  for (const auto& junk : {nlohmann::ordered_json("1700000000"), nlohmann::ordered_json::array({kEpoch, "x", kEpoch}),
                           nlohmann::ordered_json::object({{"a", 1}})}) {
    defaults.setValue(kDomain, Watch::restartsKey, junk);
    defaults.setValue(kDomain, safety::Key::disabled, false);
    // A watch decides on a restart once, so each round needs a new one. The clock stays at 1 s
    // after the first round, so later watches are made and ticked at that same moment.
    watch_.reset();
    launcher.starts = 0;
    watch().endOfFile();
    tickAt(1s);
    EXPECT_EQ(launcher.starts, 1) << junk.dump();
    EXPECT_EQ(restartsAfterStart(), std::vector<double>{1}) << junk.dump();
  }
}

// The young instance holds back the restart at 10 s without ending the watchdog. A millisecond
// later it is old enough, and nothing was started or recorded.
TEST_F(WatchTest, AnotherInstanceOlderThanThreeSecondsEndsTheWatchdog) {
  defaults.setValue(kDomain, safety::Key::disabled, false);
  watch().endOfFile();
  instances.listed = {{kParent, false, std::nullopt},          // the watched one: not another
                      {77, true, std::nullopt},                // ended, not reaped yet
                      {78, false, wallAt(kEpoch + 7)}};        // launched 7 s after the watch was made
  EXPECT_EQ(tickAt(10s), std::nullopt) << "exactly 3 s old: still starting up";
  EXPECT_EQ(tickAt(10s + std::chrono::milliseconds(1)), 0);
  EXPECT_EQ(launcher.starts, 0);
  EXPECT_EQ(stored(Watch::restartsKey), nullptr);
}

// Instance 78 is only 1 s old and would be waited for; 79, whose age is unknown, decides.
TEST_F(WatchTest, AnInstanceWithoutALaunchDateEndsTheWatchdogAtOnce) {
  defaults.setValue(kDomain, safety::Key::disabled, false);
  watch().endOfFile();
  instances.listed = {{78, false, wallAt(kEpoch)}, {79, false, std::nullopt}};
  EXPECT_EQ(tickAt(1s), 0);
}

// Launched at 1.5 s, the new instance is 2.5 s old at the tick at 4 s and 3.5 s old at 5 s, past
// the 3 s limit.
TEST_F(WatchTest, TheRestartedInstanceIsWaitedForUntilItHasSettled) {
  watch().endOfFile();
  tickAt(1s);  // restarts; the screen's 6 s start
  EXPECT_EQ(launcher.starts, 1);
  instances.listed = {{90, false, wallAt(kEpoch + 1.5)}};
  for (int s = 2; s <= 4; ++s) EXPECT_EQ(tickAt(std::chrono::seconds(s)), std::nullopt);
  EXPECT_EQ(tickAt(5s), 0);
  EXPECT_EQ(launcher.starts, 1);
}

// The main program changes its own keys while the watchdog records restarts: neither loses the other's.
TEST_F(WatchTest, RestartsRecordedWhileAnotherProcessWritesTheDomainLoseNothing) {
  constexpr int kWrites = 60;
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    // The child reports a failure through its exit status and leaves by _exit, so it runs neither
    // the fixture's destructors nor the test program's exit handlers.
    int status = 0;
    try {
      defaults::UserDefaults mine(folder.path());
      for (int i = 0; i < kWrites; ++i) mine.setValue(kDomain, "writer." + std::to_string(i), i);
    } catch (...) {
      status = 1;
    }
    ::_exit(status);
  }
  defaults.setValue(kDomain, safety::Key::disabled, false);
  for (int i = 0; i < kWrites; ++i) {
    watch_.reset();
    clock.mono = clock.start;
    watch().endOfFile();
    // Past 60 s the earlier times are forgiven, so each round starts the program and leaves only
    // its own time in the list.
    tickAt(61s + std::chrono::milliseconds(i));  // a long run: every decision starts
  }
  int status = -1;
  // Waiting first makes sure that the writer has stored all its keys before they are read.
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(launcher.starts, kWrites);
  for (int i = 0; i < kWrites; ++i) EXPECT_EQ(stored(("writer." + std::to_string(i)).c_str()), i);
  // Only the last round's time is left: 61 + 59 / 1000 = 61.059 s.
  EXPECT_EQ(restartsAfterStart(), std::vector<double>{std::round((61 + (kWrites - 1) / 1000.0) * 1e6) / 1e6});
}

}  // namespace
}  // namespace mosaro::guard
