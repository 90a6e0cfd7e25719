/*
 * Tests the screen picture and the view that DisplaysView.h provides. screenItems() is checked as
 * plain data, without opening a view, while the other tests drive the page with clicks and menu
 * picks, then read widgets, stored settings and the recorded display calls. What must hold from
 * the beginning goes into s.world before start(), and open() comes after it. Later changes are
 * written straight into the state behind s.c() and followed by changed(), so that the open page
 * catches up.
 */
#include <QBoxLayout>

#include <gtest/gtest.h>

#include "PagesTesting.h"
#include "controller/MosaroController.h"
#include "model/HotkeyMap.h"
#include "strings/CurrentTexts.h"
#include "ui/kit/Badges.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SettingsRow.h"
#include "ui/kit/TextLabel.h"
#include "ui/kit/ToggleSwitch.h"
#include "ui/pages/DisplaysView.h"
#include "ui/pages/SettingsView.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui::test {
namespace {

DisplayMode mode(std::int64_t id, std::int64_t w, std::int64_t h, std::int64_t pw, double hz, bool current = false) {
  DisplayMode out;
  out.id = id;
  out.w = w;
  out.h = h;
  out.pw = pw;
  out.hz = hz;
  out.current = current;
  return out;
}

// Leaves laptopOff at its default, so a test that needs a remembered choice sets it on the result.
KnownDisplay known(const std::string& name, double w, double h, bool builtin = false) {
  KnownDisplay out;
  out.name = name;
  out.w = w;
  out.h = h;
  out.builtin = builtin;
  return out;
}

class Displays : public PageFixture {
 protected:
  // The default of 900 is above the 640 at which the page puts its sections side by side, so tests
  // that give no width see two columns.
  DisplaysView* open(int width = 900) {
    view = show<DisplaysView>({width, 800});
    return view;
  }
  // Needed after assigning to fields behind s.c() directly: a plain assignment tells nobody, so
  // the open view would still show the old state when the expectations run.
  void changed() {
    s.c().notify();
    pump(s);
  }
  DisplaysView* view = nullptr;
};

TEST_F(Displays, ScreensPictureItems) {
  start();
  const Texts& t = texts();
  using Kind = ScreenItem::Kind;
  // A copy, because the loop below replaces s.c().screens for each case.
  ScreenInfo main = s.c().screens.at(0);
  ScreenInfo narrow = Scenario::screen(5, "N", Bounds(1440, 0, 144, 900));
  narrow.name = "Narrow";
  ScreenInfo laptop = Scenario::screen(6, "L", Bounds(-1440, 0, 1440, 900), false, true);
  laptop.name = "Laptop";
  ScreenInfo wide = Scenario::screen(7, "W", Bounds(1584, 0, 2880, 1620));
  wide.name = "Wide";
  struct Case {
    const char* name;
    std::vector<ScreenInfo> screens;
    OrderedMap<KnownDisplay> knownDisplays;
    bool builtInOff;
    std::vector<ScreenItem> items;
  };
  KnownDisplay saved = known("", 2880, 1620);
  // A stored choice changes the caption: this display reads as having saved settings, where the
  // otherwise equal "X" shows its size.
  saved.laptopOff = true;
  // Widths are scaled so that the widest screen gets 360, and heights follow the proportion:
  // beside a 2880 wide display, 1440 × 900 becomes 180 × 112.5. A tenth of the widest would be 36
  // and is raised to 110. Displays not connected are scaled first and then shrunk to 0.6, so 360 ×
  // 202.5 becomes 216 × 121.5, and the zero-sized one goes from the minimum of 110 to 66, below
  // that minimum.
  for (const Case& c : std::vector<Case>{
           {"one screen: no main frame", {main}, {}, false, {{Kind::connected, 360, 225, false, "Main", "1440 × 900", 1}}},
           {"the built-in display off, none remembered", {main}, {}, true,
            {{Kind::connected, 360, 225, true, "Main", "1440 × 900", 1},
             {Kind::switchedOff, 360, 225, false, t.builtInDisplay(), "", 1}}},
           {"the built-in display off, remembered", {main}, {{"L", known("Laptop", 1512, 982, true)}}, true,
            {{Kind::connected, 1440 / 1512.0 * 360, 1440 / 1512.0 * 360 * 900 / 1440, true, "Main", "1440 × 900", 1},
             {Kind::switchedOff, 360, 360 * 982 / 1512.0, false, "Laptop", "1512 × 982", 1}}},
           {"ranked main, monitors, built-in; a tenth as wide is 110", {laptop, narrow, main}, {}, false,
            {{Kind::connected, 360, 225, true, "Main", "1440 × 900", 1},
             {Kind::connected, 110, 110 * 900 / 144.0, false, "Narrow", "144 × 900", 1},
             {Kind::connected, 360, 225, false, "Laptop", "1440 × 900", 1}}},
           {"not connected: smaller and faded", {main}, {{"X", known("", 2880, 1620)}, {"Y", saved}}, false,
            {{Kind::connected, 180, 112.5, true, "Main", "1440 × 900", 1},
             {Kind::disconnected, 216, 121.5, false, t.monitorSized(2880, 1620), "2880 × 1620", 0.7},
             {Kind::disconnected, 216, 121.5, false, t.monitorSized(2880, 1620), t.settingsSaved(), 0.7}}},
           {"a remembered size of zero is drawn at 16:10", {main}, {{"Z", known("Zero", 0, 0)}}, false,
            {{Kind::connected, 360, 225, true, "Main", "1440 × 900", 1},
             {Kind::disconnected, 66, 110 / 1.6 * 0.6, false, "Zero", "0 × 0", 0.7}}},
           {"the widest is 360", {main, wide}, {}, false,
            {{Kind::connected, 180, 112.5, true, "Main", "1440 × 900", 1},
             {Kind::connected, 360, 202.5, false, "Wide", "2880 × 1620", 1}}},
       }) {
    SCOPED_TRACE(c.name);
    s.c().screens = c.screens;
    s.c().config.knownDisplays = c.knownDisplays;
    s.c().displayStatus.builtinDisabled = c.builtInOff;
    const std::vector<ScreenItem> items = screenItems(s.c());
    // Must stop the test on a mismatch, since the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(items.size(), c.items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(items[i].kind, c.items[i].kind);
      // The sizes come from divisions such as 1440 / 1512 * 360, so they are compared with a
      // tolerance instead of exactly.
      EXPECT_NEAR(items[i].width, c.items[i].width, 0.01);
      EXPECT_NEAR(items[i].height, c.items[i].height, 0.01);
      EXPECT_EQ(items[i].main, c.items[i].main);
      EXPECT_EQ(items[i].name, c.items[i].name);
      EXPECT_EQ(items[i].caption, c.items[i].caption);
      EXPECT_DOUBLE_EQ(items[i].opacity, c.items[i].opacity);
    }
  }
}

TEST_F(Displays, CaptionIsTheCurrentMode) {
  // The current mode stands second and differs from the first, so a caption taken from the first
  // entry would read 1440 × 900 and fail.
  s.world.displayModes[1] = {mode(1, 1440, 900, 2880, 60), mode(2, 1280, 800, 2560, 60, true)};
  start();
  EXPECT_EQ(screenItems(s.c()).at(0).caption, "1280 × 800");
}

TEST_F(Displays, ResolutionsWithTheirHiDpiTwinsAndPicksKeepingTheRate) {
  s.twoScreens();
  // Six modes give four menu entries, because modes that differ only in rate share one: 10 with
  // 12, and 13 with 14. Modes 10 and 11 have the same size and rate but stay apart, as 3840 and
  // 1920 differ.
  s.world.displayModes[2] = {mode(10, 1920, 1080, 3840, 60, true), mode(11, 1920, 1080, 1920, 60),
                             mode(12, 1920, 1080, 3840, 120), mode(13, 2560, 1440, 2560, 120),
                             mode(14, 2560, 1440, 2560, 60),      mode(15, 1280, 720, 1280, 30)};
  start();
  const Texts& t = texts();
  open();
  MonitorBlock* monitor = view->monitor("S2");
  ASSERT_NE(monitor, nullptr);
  ModeField* resolution = monitor->resolution();
  EXPECT_EQ(resolution->label(), QStringLiteral("1920 × 1080"));
  std::vector<std::string> labels;
  for (const auto& [key, label] : resolution->items()) labels.push_back(key + " " + label.toStdString());
  // Largest size first, and within 1920 × 1080 the "hi" entry before its twin. The not-Retina note
  // appears only where such a twin exists: 2560 × 1440 and 1280 × 720 go without it.
  EXPECT_EQ(labels, (std::vector<std::string>{"2560×1440 2560 × 1440", "1920×1080hi 1920 × 1080",
                                              "1920×1080 1920 × 1080 · " + t.notRetina(), "1280×720 1280 × 720"}));
  ASSERT_NE(monitor->refreshRate(), nullptr);
  EXPECT_EQ(monitor->refreshRate()->label(), q(t.hz(60)));
  // Two rates, 60 and 120, from modes 10 and 12. Mode 11 belongs to the other 1920 × 1080 entry.
  EXPECT_EQ(monitor->refreshRate()->items().size(), 2u);
  saveScreenshot(view, "displays-light");

  // 2560 × 1440 offers 60 Hz: the rate is kept.
  click(s, resolution);
  pick("2560 × 1440");
  // Mode 13 has the same size and is listed earlier, but it runs at 120 Hz. Getting 14 shows that
  // the rate decides, not the order.
  EXPECT_EQ(calls(s, "mosaro_set_display_mode").back().call.args.at(1), "14");
  s.advance(1s);
  pump(s);
  // 1280 × 720 has no 60 Hz: its highest rate.
  click(s, view->monitor("S2")->resolution());
  pick("1280 × 720");
  EXPECT_EQ(calls(s, "mosaro_set_display_mode").back().call.args.at(1), "15");
  s.advance(1s);
  pump(s);
  // The same size changes nothing; a 30 Hz mode is the only rate, so its field does not open.
  const std::size_t switches = calls(s, "mosaro_set_display_mode").size();
  click(s, view->monitor("S2")->resolution());
  pick("1280 × 720");
  EXPECT_EQ(calls(s, "mosaro_set_display_mode").size(), switches);
  ModeField* rate = view->monitor("S2")->refreshRate();
  ASSERT_NE(rate, nullptr);
  EXPECT_FALSE(tappable(rate));
  click(s, rate);
  EXPECT_EQ(popup(), nullptr);
}

TEST_F(Displays, RefreshRatePicksTheFirstModeOfThatRate) {
  s.twoScreens();
  // 119.88 is offered under the label for 120 Hz, so the pick has to find its mode by the rounded
  // rate; an exact comparison with 120 would find none.
  s.world.displayModes[2] = {mode(10, 1920, 1080, 3840, 60, true), mode(12, 1920, 1080, 3840, 119.88)};
  start();
  open();
  click(s, view->monitor("S2")->refreshRate());
  pick(texts().hz(120));
  EXPECT_EQ(calls(s, "mosaro_set_display_mode").back().call.args.at(1), "12");
}

// Two separate gaps: a current mode with a rate of 0 keeps the resolution field but has no rate
// field, and a list with no current mode hides the resolution as well.
TEST_F(Displays, MonitorWithoutCurrentModeOrRate) {
  s.twoScreens();
  s.world.displayModes[2] = {mode(10, 1920, 1080, 1920, 0, true)};
  start();
  open();
  MonitorBlock* monitor = view->monitor("S2");
  EXPECT_TRUE(monitor->resolution()->isVisible());
  EXPECT_EQ(monitor->refreshRate(), nullptr);
  s.c().displayModes[2] = {mode(10, 1920, 1080, 1920, 60)};
  changed();
  EXPECT_FALSE(monitor->resolution()->isVisible());
  EXPECT_EQ(monitor->refreshRate(), nullptr);
}

TEST_F(Displays, StillOnBannerAndTheBuiltInRules) {
  s.twoScreens();
  s.world.displayStatus.available = true;
  s.world.displayStatus.externalOnline = true;
  start();
  const Texts& t = texts();
  open();
  ASSERT_NE(view->laptopOffRow("S2"), nullptr);
  EXPECT_TRUE(shows(view->laptopOffRow("S2"), t.whileConnected("Wide") + " " + t.askedOnConnect()));
  // The status would already allow the banner; what is still missing is the choice to turn the
  // laptop screen off for this monitor, made by the click below.
  EXPECT_EQ(view->banner(), nullptr);
  EXPECT_NE(view->newMonitorRow(), nullptr);
  click(s, view->laptopOffRow("S2")->toggle());
  EXPECT_EQ(s.c().config.knownDisplays.find("S2")->laptopOff, true);
  EXPECT_TRUE(shows(view->laptopOffRow("S2"), t.whileConnected("Wide")));
  struct Case {
    const char* name;
    bool available, disabled, external;
    bool banner;
  };
  // The choice stored by the click stays in force throughout, so only the status varies. The
  // banner needs all three conditions, while the toggle and the status text depend on availability
  // alone.
  for (const Case& c : std::vector<Case>{
           {"all met", true, false, true, true},
           {"not available", false, false, true, false},
           {"already off", true, true, true, false},
           {"no external display online", true, false, false, false},
       }) {
    SCOPED_TRACE(c.name);
    s.c().displayStatus.available = c.available;
    s.c().displayStatus.builtinDisabled = c.disabled;
    s.c().displayStatus.externalOnline = c.external;
    changed();
    EXPECT_EQ(view->banner() != nullptr, c.banner);
    EXPECT_EQ(tappable(view->laptopOffRow("S2")->toggle()), c.available);
    EXPECT_EQ(view->statusText()->isVisible(), !c.available);
    if (!c.available) {
      EXPECT_EQ(view->statusText()->text(), q(t.builtInUnavailable()));
    }
  }
  // Starts from a fresh status because the last case left externalOnline false, which would keep
  // the banner and its button away.
  s.c().displayStatus = DisplayStatus{};
  s.c().displayStatus.available = true;
  s.c().displayStatus.externalOnline = true;
  // The number after the colon ends up in the message: "refused:7" is shown as displayRefused(7).
  s.c().displayStatus.error = "refused:7";
  changed();
  ASSERT_NE(view->applyNowButton(), nullptr);
  EXPECT_EQ(view->statusText()->text(), q(t.displayRefused(7)));
  saveScreenshot(view, "displays-banner-light");
  click(s, view->applyNowButton());
  EXPECT_FALSE(calls(s, "mosaro_toggle_builtin").empty());
}

TEST_F(Displays, WithoutABuiltInScreenItsSectionIsLeftOut) {
  s.twoScreens();
  s.world.displayStatus.available = true;
  s.world.displayStatus.externalOnline = true;
  // Offline without being disabled here means there is no built-in screen to control. The monitors
  // must stay visible all the same.
  s.world.displayStatus.builtinOnline = false;
  start();
  open();
  EXPECT_FALSE(view->builtInSection()->isVisible()) << "no switch for a screen that is not there";
  EXPECT_TRUE(view->monitorsColumn()->isVisible());
  EXPECT_TRUE(view->monitor("S2")->isVisible());

  // Dark because it was turned off here, the built-in screen still has its rules.
  s.c().displayStatus.builtinDisabled = true;
  changed();
  EXPECT_TRUE(view->builtInSection()->isVisible());
}

TEST_F(Displays, ToggleByHandShowsTheHotKey) {
  start();
  open();
  EXPECT_TRUE(shows(view->toggleByHandRow(), texts().toggleByHand()));
  auto* caps = below<kit::Shortcut>(view->toggleByHandRow()).front();
  EXPECT_EQ(caps->caps(), QStringList{QStringLiteral("Ctrl+Alt+Super+D")});
  s.c().setHotkey(HotkeyGroup::builtinDisplay, std::nullopt);
  // Only pump() is needed here: the change goes through setHotkey() and not through a bare field,
  // so changed() is not called.
  pump(s);
  EXPECT_TRUE(shows(view->toggleByHandRow(), texts().noShortcut()));
  EXPECT_TRUE(below<kit::Shortcut>(view->toggleByHandRow()).empty());
}

TEST_F(Displays, NewMonitorRowOnlyWithMonitorsRemembered) {
  // Makes the only screen the built-in one, so that no monitor is remembered at the start and the
  // row has a reason to be absent.
  s.world.screens[0].builtin = true;
  start();
  open();
  EXPECT_EQ(view->newMonitorRow(), nullptr);
  // "X" is remembered but not connected, which is enough for both the new-monitor row and a row of
  // its own.
  s.c().config.knownDisplays.set("X", known("Studio", 2560, 1440));
  changed();
  EXPECT_NE(view->newMonitorRow(), nullptr);
  EXPECT_NE(view->laptopOffRow("X"), nullptr);
}

TEST_F(Displays, SideBySideFrom640) {
  s.twoScreens();
  start();
  // Tests both sides of the limit: at 640 the sections share a top edge, and at 639 they share a
  // left edge with the built-in section above.
  open(640);
  EXPECT_TRUE(view->twoColumns());
  EXPECT_EQ(view->builtInSection()->y(), view->monitorsColumn()->y());
  EXPECT_LT(view->builtInSection()->x(), view->monitorsColumn()->x());
  view->resize(639, 800);
  pump(s);
  EXPECT_FALSE(view->twoColumns());
  EXPECT_EQ(view->builtInSection()->x(), view->monitorsColumn()->x());
  EXPECT_LT(view->builtInSection()->y(), view->monitorsColumn()->y());
  // Clicked after the change to one column, so the toggle is also shown to work in the stacked
  // arrangement.
  click(s, view->restoreRow()->toggle());
  EXPECT_FALSE(s.c().config.restoreWorkspace);
}

}  // namespace
}  // namespace mosaro::ui::test
