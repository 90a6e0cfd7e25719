/*
 * Tests the rules by which the display manager darkens a laptop's panel while a chosen monitor is
 * attached and lights it again. Each test may store preferences first, then starts the engine,
 * makes its choice through the library's C functions and plugs or unplugs simulated monitors. Time
 * is virtual: the manager's delays pass when a test advances the loop. Results are read from the
 * simulated displays, the shared preference keys, the log, the events and the status call. Reading
 * the log or the events uses them up, so tests often read once just to discard what came before.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Displays/DisplayManager.h"
#include "Displays/DisplaySafety.h"
#include "Engine/MosaroInterface.h"
#include "HostFixture.h"

namespace mosaro::displays {
namespace {

using namespace std::chrono_literals;
using host::testing::EventSink;
using platform::sim::SimDisplay;
using platform::sim::SimScreen;
using Answer = KeepAlert::Answer;

constexpr const char* kPanel = "37D8832A-2D66-02CA-B9F7-8F30A301B230";
constexpr const char* kDell = "4C2E8A10-0B1F-4D7A-9E61-2A3B4C5D6E7F";
constexpr const char* kLg = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";
constexpr const char* kDomain = "app.mosaro.Mosaro";

// The alert as the test answers it.
class ScriptedAlert final : public KeepAlert {
 public:
  // Keeps the callback without calling it, so the question stays open until the test answers or
  // the manager closes it.
  void show(std::function<void(Answer)> answered) override {
    ++shown;
    answered_ = std::move(answered);
  }
  void close() override { answer(Answer::dismissed); }
  bool showing() const { return static_cast<bool>(answered_); }
  void answer(Answer a) {
    // The callback is taken out before it is called. Inside it showing() is already false, and a
    // close() or a second answer finds nothing to call, so one question gets one answer.
    if (auto answered = std::exchange(answered_, nullptr)) answered(a);
  }
  // Counts questions asked, not open ones; closing does not lower it.
  int shown = 0;

 private:
  std::function<void(Answer)> answered_;
};

// A laptop whose panel is its main screen, the real display manager with a scripted alert in the
// started engine, and the library's event callback registered.
class DisplayManagerTest : public host::testing::HostTest {
 protected:
  DisplayManagerTest() {
    SimScreen screen;
    screen.uuid = kPanel;
    screen.name = "eDP-1";
    screen.builtin = true;
    screen.frame = platform::Rect::make(0, 0, 1440, 900);
    screen.menuBar = 25;
    desktop().setScreens({screen});
    panel = desktop().simScreens().at(0).displayId;
    // The base fixture's engine handle is dropped before another engine is installed with these
    // components.
    engine.reset();
    host::MosaroEngine::install(platform, [this](platform::Platform& p) {
      host::EngineComponents c = host::makeMinimalComponents(p);
      auto scripted = std::make_unique<ScriptedAlert>();
      // The alert and the manager belong to the engine's components; the fixture keeps plain
      // pointers to look at them and must not use them after the engine is gone.
      alert = scripted.get();
      auto made = std::make_unique<DisplayManager>(p, std::move(scripted));
      manager = made.get();
      c.displays = std::move(made);
      return c;
    });
    engine = host::MosaroEngine::shared();
    mosaro_init(&EventSink::callback);
    loop->runPending();
  }

  // Kept apart from the constructor so that a test can first store keys or darken the panel, as an
  // earlier run would have left them.
  void start() {
    engine->start();
    loop->runPending();
  }

  // Runs the tasks already due but moves no time, so tests advance by 50 ms or more before they
  // expect the panel to go dark. The connector takes the first character of the uuid: kDell
  // becomes "DP-4" and kLg "DP-0".
  std::uint32_t plug(const char* uuid) {
    SimDisplay d;
    d.uuid = uuid;
    d.connector = std::string("DP-") + uuid[0];
    d.modes = {{1, 2560, 1440, 2560, 1440, 60, true}};
    d.currentMode = 1;
    const std::uint32_t id = desktop().addDisplay(d);
    loop->runPending();
    return id;
  }
  // The row stays in the table as disconnected, so the same id can be connected again later.
  void unplug(std::uint32_t id) {
    desktop().changeDisplay(id, [](SimDisplay& d) { d.connected = false; });
    loop->runPending();
  }
  void advance(Duration span) {
    loop->advance(span);
    loop->runPending();
  }
  bool panelLit() {
    for (const SimDisplay& d : desktop().displayRows())
      if (d.id == panel) return d.online();
    return false;
  }

  // The shared keys as the watchdog would read them.
  std::optional<platform::PreferenceValue> key(const char* name) { return platform->preferences().value(kDomain, name); }
  // A missing key reads as false here, just like a stored false.
  bool flag() { return key(DisplaySafety::Key::disabled) == std::optional<platform::PreferenceValue>(true); }
  std::vector<std::string> anchors() {
    // The marker "<absent>" tells a key that was never stored from a stored empty list.
    const auto v = key(DisplaySafety::Key::anchors);
    return v ? std::get<std::vector<std::string>>(*v) : std::vector<std::string>{"<absent>"};
  }
  void setKey(const char* name, const platform::PreferenceValue& value) {
    platform->preferences().setValue(kDomain, name, value);
  }

  // The log's messages since the last call, without their dates.
  std::vector<std::string> taken() {
    std::vector<std::string> out;
    const auto lines = logLines();
    for (std::size_t i = logged_; i < lines.size(); ++i) {
      // Finds the second blank; the next statement looks for the third and keeps what follows. A
      // line "D T Z text" thus gives "text".
      const std::size_t zone = lines[i].find(' ', lines[i].find(' ') + 1);
      out.push_back(lines[i].substr(lines[i].find(' ', zone + 1) + 1));
    }
    logged_ = lines.size();
    return out;
  }
  // The switching lines among them.
  std::vector<std::string> switches() {
    std::vector<std::string> out;
    for (std::string& line : taken()) {
      // The second prefix catches both "displays: asleep" and "displays: awake". Other lines are
      // dropped for good, since taken() has already moved past them.
      if (line.starts_with("laptop screen") || line.starts_with("displays: a")) out.push_back(std::move(line));
    }
    return out;
  }
  int displayEvents() {
    int count = 0;
    // The comparison adds 1 or 0 for each event, and taking the events empties the sink for the
    // next count.
    for (const std::string& e : EventSink::take()) count += nlohmann::json::parse(e).at("type") == "display";
    return count;
  }
  // The text belongs to the caller and goes back through mosaro_free once parsed. The ordered JSON
  // type keeps the members as they were sent, so that a test can compare their order too.
  nlohmann::ordered_json status() {
    char* text = mosaro_display_status();
    const auto json = nlohmann::ordered_json::parse(text);
    mosaro_free(text);
    return json;
  }
  // Chooses the monitors and switches the policy on, as the library does at start.
  void choose(std::vector<std::string> monitors) {
    mosaro_set_display_policy(1);
    // The dumped text is a temporary that lives until the call returns.
    mosaro_set_laptop_off_displays(nlohmann::json(monitors).dump().c_str());
    loop->runPending();
  }

  std::uint32_t panel = 0;
  ScriptedAlert* alert = nullptr;
  DisplayManager* manager = nullptr;

 private:
  // How many log lines taken() has already handed out.
  std::size_t logged_ = 0;
};

const std::string kDellOff = "laptop screen off while one of these stays: [\"4C2E8A10\"]";

// One way the question can end, with the state expected after it.
struct KeepCase {
  const char* name;
  std::optional<Answer> answer;  // none: nobody answers within 15 s
  bool litAfter;
  bool confirmedAfter;
};

class KeepAlertTest : public DisplayManagerTest, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(KeepAlertTest, AChosenMonitorSwitchesThePanelOffAndTheAlertAsksAfterOneAndAHalfSeconds) {
  const KeepCase& row = GetParam();
  start();
  choose({kDell});
  advance(1s);
  EXPECT_TRUE(panelLit()) << "no chosen monitor yet";
  // Discards the lines from the start, so that the next reading holds just the switch.
  taken();

  plug(kDell);
  advance(50ms);
  EXPECT_FALSE(panelLit());
  EXPECT_TRUE(flag());
  EXPECT_EQ(anchors(), std::vector<std::string>{kDell});
  EXPECT_EQ(switches(), std::vector<std::string>{kDellOff});
  EXPECT_GE(displayEvents(), 1);
  EXPECT_TRUE(manager->confirming());

  // 1450 ms after the plugging no question may be open. The switch fell somewhere in the first 50
  // ms, so at 1550 ms the full 1.5 s have passed in any case.
  advance(1400ms);
  EXPECT_EQ(alert->shown, 0);
  advance(100ms);
  ASSERT_TRUE(alert->showing());
  if (row.answer) {
    alert->answer(*row.answer);
  } else {
    advance(14900ms);
    EXPECT_TRUE(alert->showing()) << "15 s are not over yet";
    advance(100ms);
    EXPECT_FALSE(alert->showing());
  }
  loop->runPending();
  EXPECT_EQ(panelLit(), row.litAfter);
  // The flag is the reverse of the panel's state: it is set while Mosaro keeps the panel dark.
  EXPECT_EQ(flag(), !row.litAfter);
  // Leaving it so is the one answer here that stores the confirmation; an unanswered question ends
  // like a refusal.
  EXPECT_EQ(key(DisplaySafety::Key::confirmed).has_value(), row.confirmedAfter);
  EXPECT_FALSE(manager->confirming());
  // A panel lit again by the answer or the time-out counts as a choice by hand. Without that, the
  // monitor, still attached and chosen, would darken it again at the next change.
  EXPECT_EQ(manager->manualOverride(), row.litAfter);

  // Whatever the answer, it holds through further changes while the chosen monitor stays.
  plug(kLg);
  advance(5s);
  EXPECT_EQ(panelLit(), row.litAfter);
  EXPECT_EQ(alert->shown, 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, KeepAlertTest,
                         ::testing::Values(KeepCase{"LeftSo", Answer::leaveItSo, false, true},
                                           KeepCase{"TurnedBackOn", Answer::turnBackOn, true, false},
                                           KeepCase{"LeftUnanswered", std::nullopt, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayManagerTest, OnceConfirmedTheMonitorComesAndGoesWithoutAlert) {
  // Stored before the start, this stands for a user who agreed in an earlier run, so the switch
  // needs no question.
  setKey(DisplaySafety::Key::confirmed, true);
  start();
  choose({kDell});
  const std::uint32_t dell = plug(kDell);
  advance(50ms);
  EXPECT_FALSE(panelLit());
  EXPECT_FALSE(manager->confirming());
  taken();

  // Unplugged: the notice itself lights the panel, no evaluation waited for.
  unplug(dell);
  EXPECT_TRUE(panelLit());
  EXPECT_FALSE(flag());
  EXPECT_EQ(anchors(), std::vector<std::string>{});
  EXPECT_EQ(switches(), std::vector<std::string>{"laptop screen on: its monitor is gone"});

  desktop().changeDisplay(dell, [](SimDisplay& d) { d.connected = true; });
  loop->runPending();
  advance(50ms);
  EXPECT_FALSE(panelLit());
  // Longer than the 1.5 s before a question and the 15 s it stays open together.
  advance(20s);
  EXPECT_EQ(alert->shown, 0);
}

TEST_F(DisplayManagerTest, FailedSwitchesAreRetriedOffThreeTimesAndOnEverySecond) {
  setKey(DisplaySafety::Key::confirmed, true);
  start();
  choose({kDell});
  desktop().scriptDisplays([](auto& s) {
    // Far more refusals than there will be tries, so the manager has to give up by itself.
    s.refuseRequests = 100;
    s.refusalCode = 1010;
  });
  const std::uint32_t dell = plug(kDell);
  // Plugging alone has tried nothing yet: all four failures counted below come after this point.
  taken();
  advance(10s);
  const std::string failed = "laptop screen off failed: refused:1010";
  EXPECT_EQ(switches(), std::vector<std::string>(4, failed)) << "the first try and three retries";
  EXPECT_EQ(status()["error"], "refused:1010");

  // A display added starts the count again; the switch goes through once the system takes it.
  desktop().scriptDisplays([](auto& s) { s.refuseRequests = 1; });
  // This monitor is not a chosen one; its arrival merely makes the manager try again. The single
  // refusal uses up the first try, and the retry within the next 500 ms succeeds and clears the
  // error.
  plug(kLg);
  advance(50ms);
  EXPECT_EQ(switches(), std::vector<std::string>{failed});
  advance(500ms);
  EXPECT_FALSE(panelLit());
  EXPECT_EQ(switches(), std::vector<std::string>{kDellOff});
  EXPECT_EQ(status()["error"], nullptr);

  // Switching on is retried every second while the flag stays set.
  desktop().scriptDisplays([](auto& s) { s.refuseRequests = 2; });
  unplug(dell);
  const std::string gone = "laptop screen on: its monitor is gone";
  const std::string onFailed = "laptop screen on failed: refused:1010";
  // The reason is logged before each try, so a refused try leaves two lines and a successful one
  // just the reason. With two refusals the tries fall at 0 s, 1 s and 2 s, and the third lights
  // the panel.
  EXPECT_EQ(switches(), (std::vector<std::string>{gone, onFailed}));
  advance(999ms);
  EXPECT_TRUE(switches().empty());
  advance(1ms);
  EXPECT_EQ(switches(), (std::vector<std::string>{gone, onFailed}));
  advance(1s);
  EXPECT_TRUE(panelLit());
  EXPECT_FALSE(flag());
  EXPECT_EQ(switches(), std::vector<std::string>{gone});
  // Once the panel is lit the retries must stop.
  advance(10s);
  EXPECT_TRUE(switches().empty());
}

TEST_F(DisplayManagerTest, NothingHappensAsleepAndTheMonitorsGetFourSecondsAfterWaking) {
  setKey(DisplaySafety::Key::confirmed, true);
  start();
  choose({kDell});
  const std::uint32_t dell = plug(kDell);
  advance(50ms);
  ASSERT_FALSE(panelLit());
  taken();

  desktop().sleep();
  loop->runPending();
  // Unplugged while asleep, the monitor leaves the panel dark even after a minute; the same notice
  // lights it at once when awake.
  unplug(dell);
  advance(1min);
  EXPECT_FALSE(panelLit());
  desktop().wake();
  loop->runPending();
  EXPECT_EQ(switches(), (std::vector<std::string>{"displays: asleep, the laptop screen stays as it is", "displays: awake"}));

  // Counted from the wake: still dark at 3.9 s, lit at 4 s. Acting at once would light the panel
  // each time a monitor is slow to return.
  advance(3900ms);
  EXPECT_FALSE(panelLit()) << "a monitor may take its time to come back after a wake";
  advance(100ms);
  EXPECT_TRUE(panelLit());
  EXPECT_EQ(switches(), std::vector<std::string>{"laptop screen on: its monitor is gone"});
}

TEST_F(DisplayManagerTest, AStartWhileTheScreensSleepWaitsForTheirWake) {
  // The watchdog brought the program back while the screen saver had the screens asleep.
  setKey(DisplaySafety::Key::confirmed, true);
  desktop().changeDisplay(panel, [](SimDisplay& d) { d.asleep = true; });
  start();
  choose({kDell});
  plug(kDell);
  advance(1min);
  // A sleeping screen still counts as online in the simulation, so this really shows that the
  // panel was not switched off.
  EXPECT_TRUE(panelLit()) << "nothing switches while asleep";
  EXPECT_EQ(switches(), std::vector<std::string>{"displays: asleep, the laptop screen stays as it is"});

  desktop().changeDisplay(panel, [](SimDisplay& d) { d.asleep = false; });
  // The row is marked awake before the wake notice goes out, so the manager finds the screen awake
  // when it looks. The 5 s that follow cover the four seconds of grace.
  desktop().wake();
  advance(5s);
  EXPECT_FALSE(panelLit()) << "awake, the chosen monitor has it off";
  EXPECT_EQ(switches(), (std::vector<std::string>{"displays: awake", kDellOff}));
}

// One call into the library made while the panel is dark, with the panel's state and the switching
// lines expected after it.
struct ChoiceCase {
  const char* name;
  std::function<void()> change;
  bool litAfter;
  std::vector<std::string> lines;
  bool quiet;  // nothing evaluated, nothing told
};

class ChoiceTest : public DisplayManagerTest, public ::testing::WithParamInterface<ChoiceCase> {};

// The panel is off while two chosen monitors stay attached; then the library changes its mind.
TEST_P(ChoiceTest, ThePolicyAndTheChosenMonitorsDecideWhetherThePanelStaysOff) {
  const ChoiceCase& row = GetParam();
  setKey(DisplaySafety::Key::confirmed, true);
  start();
  choose({kDell, kLg});
  plug(kDell);
  plug(kLg);
  advance(1s);
  ASSERT_FALSE(panelLit());
  // The anchors are stored sorted, not in the order chosen or plugged: "0A1B..." comes before
  // "4C2E...".
  ASSERT_EQ(anchors(), (std::vector<std::string>{kLg, kDell}));
  taken();
  displayEvents();

  row.change();
  loop->runPending();
  // No time has passed since the change, so the decision must come from tasks that were due at
  // once. The check after another second catches a later evaluation that would undo it.
  EXPECT_EQ(panelLit(), row.litAfter);
  // The rows with policy 0 and 2 light the panel without any of the lines that switches() picks,
  // hence their empty lists.
  EXPECT_EQ(switches(), row.lines);
  advance(1s);
  EXPECT_EQ(panelLit(), row.litAfter);
  if (row.quiet) {
    EXPECT_EQ(displayEvents(), 0);
  }
}

// The same monitors in another order count as no change. One anchor still chosen is enough to keep
// the panel dark, though that change is not expected to pass quietly. A list with one entry that
// is not a text is dropped whole: the valid kDell beside the 7 does not save the panel.
INSTANTIATE_TEST_SUITE_P(
    Changes, ChoiceTest,
    ::testing::Values(
        ChoiceCase{"PolicyNone", [] { mosaro_set_display_policy(0); }, true, {}, false},
        ChoiceCase{"PolicyTwoCountsAsNone", [] { mosaro_set_display_policy(2); }, true, {}, false},
        ChoiceCase{"TheSamePolicyAgain", [] { mosaro_set_display_policy(1); }, false, {}, true},
        ChoiceCase{"TheSameMonitorsAgain",
                   [] { mosaro_set_laptop_off_displays(R"(["0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", "4C2E8A10-0B1F-4D7A-9E61-2A3B4C5D6E7F"])"); },
                   false, {}, true},
        ChoiceCase{"OneAnchorStillChosen",
                   [] { mosaro_set_laptop_off_displays(R"(["4C2E8A10-0B1F-4D7A-9E61-2A3B4C5D6E7F"])"); }, false, {}, false},
        ChoiceCase{"NoAnchorChosenAnyMore",
                   [] { mosaro_set_laptop_off_displays(R"(["FFFFFFFF-0000-0000-0000-000000000000"])"); }, true,
                   {"laptop screen on: its monitor is no longer chosen"}, false},
        ChoiceCase{"AListNotAllTextsChoosesNothing",
                   [] { mosaro_set_laptop_off_displays(R"(["4C2E8A10-0B1F-4D7A-9E61-2A3B4C5D6E7F", 7])"); }, true,
                   {"laptop screen on: its monitor is no longer chosen"}, false},
        ChoiceCase{"NullChoosesNothing", [] { mosaro_set_laptop_off_displays(nullptr); }, true,
                   {"laptop screen on: its monitor is no longer chosen"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayManagerTest, TheToggleSwitchesByHandAndNeedsAnExternalMonitor) {
  start();
  // With the panel as the sole screen, switching it off would leave nothing to see. The call
  // answers false, sets the error and still raises a display event, so that the listener can show
  // it.
  EXPECT_FALSE(mosaro_toggle_builtin());
  EXPECT_EQ(status()["error"], "noExternal");
  EXPECT_TRUE(panelLit());
  EXPECT_GE(displayEvents(), 1);

  plug(kDell);
  // No monitor was chosen and no policy set, so plugging left the panel lit and the toggle alone
  // darkens it.
  EXPECT_TRUE(mosaro_toggle_builtin());
  EXPECT_FALSE(panelLit());
  EXPECT_EQ(anchors(), std::vector<std::string>{kDell}) << "every external monitor online";
  EXPECT_TRUE(mosaro_toggle_builtin()) << "a second toggle while the question is open lights it again";
  EXPECT_TRUE(panelLit());
  EXPECT_TRUE(manager->manualOverride());
  // The time at which the question about the first toggle would have appeared.
  advance(1500ms);
  EXPECT_EQ(alert->shown, 0) << "nothing is left to keep";
  EXPECT_FALSE(manager->confirming());
}

TEST_F(DisplayManagerTest, AStartAfterARunThatLeftThePanelDarkLightsItWhenItsMonitorIsGone) {
  // Left dark, with no anchors stored and no monitor attached.
  desktop().changeDisplay(panel, [](SimDisplay& d) { d.lit = false; });
  // The keys a run leaves behind when it ends with the panel dark; they must be there before
  // start() reads them.
  setKey(DisplaySafety::Key::disabled, true);
  // A preference value can hold several types, so the id is given as a 64-bit integer explicitly.
  setKey(DisplaySafety::Key::builtinId, std::int64_t{panel});
  start();
  EXPECT_TRUE(panelLit());
  EXPECT_FALSE(flag());
  EXPECT_EQ(anchors(), std::vector<std::string>{}) << "stored empty at start, and empty after the switch";
  EXPECT_EQ(switches(), std::vector<std::string>{"laptop screen on: left off by a previous run, its monitor is gone"});
}

TEST_F(DisplayManagerTest, AStartWithTheAnchorAttachedKeepsThePanelDark) {
  const std::uint32_t dell = plug(kDell);
  desktop().changeDisplay(panel, [](SimDisplay& d) { d.lit = false; });
  setKey(DisplaySafety::Key::disabled, true);
  setKey(DisplaySafety::Key::builtinId, std::int64_t{panel});
  setKey(DisplaySafety::Key::anchors, std::vector<std::string>{kDell});
  start();
  // This run sets no policy and chooses no monitor; the stored flag and anchor alone keep the
  // panel dark, and losing that anchor lights it.
  EXPECT_FALSE(panelLit());
  unplug(dell);
  EXPECT_TRUE(panelLit());
}

TEST_F(DisplayManagerTest, QuittingEndsAnOpenQuestionAsItsTimeOutWould) {
  start();
  choose({kDell});
  plug(kDell);
  advance(1600ms);
  ASSERT_TRUE(alert->showing());
  // The loop is not run before the checks that follow: the question must be closed and the panel
  // lit by the time this returns, since a quitting program may not get to run later tasks.
  manager->restoreBeforeQuit();
  EXPECT_FALSE(alert->showing());
  EXPECT_TRUE(panelLit());
  EXPECT_FALSE(flag());
  // Long enough for a leftover timer to ask again or to darken the panel, while the chosen monitor
  // is still attached.
  advance(1min);
  EXPECT_TRUE(panelLit());
  EXPECT_EQ(alert->shown, 1);
}

TEST_F(DisplayManagerTest, QuittingLightsThePanel) {
  setKey(DisplaySafety::Key::confirmed, true);
  start();
  choose({kDell});
  plug(kDell);
  advance(1s);
  ASSERT_FALSE(panelLit());
  taken();
  // A confirmed choice does not keep the panel dark past the program's end, even with the monitor
  // attached.
  manager->restoreBeforeQuit();
  EXPECT_TRUE(panelLit());
  EXPECT_EQ(switches(), std::vector<std::string>{"laptop screen on: Mosaro quits"});
}

TEST_F(DisplayManagerTest, TheStatusAlwaysHasItsSevenMembers) {
  start();
  plug(kLg);
  plug(kDell);
  // Compares the whole text, so a member that is missing, added or moved fails the test. Members
  // without a value stay in as null or an empty list.
  EXPECT_EQ(status().dump(), R"({"available":true,"builtinDisabled":false,"builtinOnline":true,"externalOnline":true,)"
                             R"("policy":0,"error":null,"anchors":[]})");
  mosaro_set_display_policy(1);
  EXPECT_TRUE(mosaro_toggle_builtin());
  const auto off = status();
  EXPECT_EQ(off["builtinDisabled"], true);
  EXPECT_EQ(off["builtinOnline"], false);
  EXPECT_EQ(off["policy"], 1);
  EXPECT_EQ(off["anchors"], nlohmann::ordered_json({kLg, kDell})) << "sorted";

  // From here the system cannot switch displays at all. The status says so at the next call, and
  // the toggle fails with "unsupported" rather than the code of a refused request.
  desktop().scriptDisplays([](auto& s) { s.canSwitch = false; });
  EXPECT_EQ(status()["available"], false);
  EXPECT_FALSE(mosaro_toggle_builtin());
  EXPECT_EQ(status()["error"], "unsupported");
}

}  // namespace
}  // namespace mosaro::displays
