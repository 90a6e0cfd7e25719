/*
 * Checks how an application's smallest and largest window sizes are probed, awaited and stored,
 * and how screens and remembered displays are looked up and titled. The Measuring fixture starts a
 * scenario with one org.mail window whose probe answers after 200 ms. Its tests start
 * measurements, move the scenario's clock with advance(), then compare the collected results, the
 * stored sizes and the journal of bridge calls. That journal keeps growing within a test, so a
 * count means something only against an earlier one or from the start. The display test builds its
 * own scenario and replaces the controller's screens directly.
 */
#include <gtest/gtest.h>

#include "Scenario.h"
#include "json/Reader.h"
#include "strings/CurrentTexts.h"

namespace mosaro::testing {
namespace {

class Measuring : public ::testing::Test {
 protected:
  Measuring() {
    s.oneScreen();
    s.world.windows = {s.window(1, 1, "org.mail", Bounds(0, 0, 500, 500))};
    AppBehaviour& mail = s.world.behaviours["org.mail"];
    mail.min = MinSize(420, 300);
    mail.max = MaxSize(1600, 0);
    mail.measureDelay = 200ms;
    s.start();
  }

  // Counts the probes since the scenario began, answered or not, so a test that probes repeatedly
  // has to take the count beforehand and compare the difference.
  std::size_t probes() const { return s.world.callsOf("mosaro_measure_min_size").size(); }

  Scenario s;
};

TEST_F(Measuring, AZonesMinimumIsTheLargestOfItsApplicationsWithDefaultsForTheUnknown) {
  s.c().config.minSizes.set("org.small", MinSize(180, 120));
  s.c().config.minSizes.set("org.tall", MinSize(0, 300));
  struct Case {
    std::vector<std::string> apps;
    MinSize expected;
  };
  // A zone without applications gets the default 240×160. A stored 0 counts as unknown on that
  // axis: org.tall's 0×300 becomes 240×300. The default is no floor, as org.small alone gives
  // 180×120, but an unknown application brings it in, and the larger value of each axis wins:
  // 180×120 beside 240×160 gives 240×160.
  const Case cases[] = {
      {{}, MinSize(240, 160)},
      {{"org.tall"}, MinSize(240, 300)},
      {{"org.small"}, MinSize(180, 120)},
      {{"org.small", "org.unknown"}, MinSize(240, 160)},
  };
  for (const Case& c : cases) {
    const ZonePtr zone = ZoneNode::make({.apps = c.apps});
    EXPECT_EQ(s.c().zoneMinimum(*zone), c.expected) << ::testing::PrintToString(c.apps);
  }
}

TEST_F(Measuring, MeasuringAnApplicationAnswersWhyItCouldNot) {
  std::vector<MeasureResult> results;
  const auto measure = [&](const std::string& bundle) {
    s.c().measureSize(bundle).then([&](const MeasureResult& result) { results.push_back(result); });
  };
  s.world.trusted = false;
  const std::size_t listings = s.world.callsOf("mosaro_windows").size();
  measure("org.mail");
  EXPECT_EQ(s.world.callsOf("mosaro_windows").size(), listings) << "no permission: no window is looked for";
  s.world.trusted = true;
  // The only org.notes window is minimized, which for measuring is the same as having no window.
  s.world.windows.push_back(s.window(2, 2, "org.notes", Bounds(0, 0, 100, 100)));
  s.world.windows.back().minimized = true;
  measure("org.notes");
  measure("org.mail");
  // Results are collected in the order they complete: the two refusals need no probe, while
  // org.mail's answer takes the full 200 ms and so comes last.
  s.advance(200ms);
  EXPECT_EQ(results, (std::vector<MeasureResult>{MeasureResult::noAccess, MeasureResult::noWindow, MeasureResult::done}));
  EXPECT_EQ(*s.c().config.minSizes.find("org.mail"), MinSize(420, 300));
  EXPECT_EQ(*s.c().config.maxSizes.find("org.mail"), MaxSize(1600, 0));
  EXPECT_EQ(text(results.back()), "MeasureResult.done");

  // An answer later than 3 s fails the measurement; when it comes it stores nothing.
  s.world.behaviours["org.mail"].measureDelay = 4s;
  // A size unlike the stored 420×300, so that a late answer written by mistake would show in the
  // last check.
  s.world.behaviours["org.mail"].min = MinSize(999, 999);
  measure("org.mail");
  s.advance(3s);
  EXPECT_EQ(results.back(), MeasureResult::failed);
  // The clock is now 4 s past the request, which is when the probe answers, 1 s after the
  // measurement was already reported as failed.
  s.advance(1s);
  EXPECT_EQ(*s.c().config.minSizes.find("org.mail"), MinSize(420, 300));
}

TEST_F(Measuring, AWindowWhoseProbeNeverAnsweredIsProbedAgainOnceTheBridgeGaveUp) {
  // Without a delay value the probe never answers, so what ends a measurement is its own 3 s
  // limit, and what frees the window for another probe is the bridge's longer 15 s limit.
  s.world.behaviours["org.mail"].measureDelay = std::nullopt;
  std::vector<MeasureResult> results;
  const auto measure = [&] {
    s.c().measureSize("org.mail").then([&](const MeasureResult& result) { results.push_back(result); });
  };
  measure();  // 0 s
  s.advance(5s);
  measure();  // 5 s
  s.advance(6s);
  // The first two measurements failed at 3 s and 8 s, yet the request from 0 s is still open in
  // the bridge, so this one fails too without sending a second probe.
  measure();  // 11 s
  EXPECT_EQ(probes(), 1u) << "the bridge still waits for the first answer";
  s.advance(5s);
  measure();  // 16 s: the bridge gave the first request up at 15 s
  EXPECT_EQ(probes(), 2u);
  // Reaches 19 s, the limit of the measurement begun at 16 s; the earlier ones ended at 3, 8 and
  // 14 s.
  s.advance(3s);
  EXPECT_EQ(results, std::vector<MeasureResult>(4, MeasureResult::failed)) << "each waits 3 s at most";
}

TEST_F(Measuring, QuietMeasuringOnlyWithAnimationCaptureAndNoMeasurementYet) {
  struct Case {
    const char* name;
    bool animate;
    bool capture;
    bool measured;
    bool probes;
  };
  const Case cases[] = {
      {"all set", true, true, false, true},
      {"no animation", false, true, false, false},
      {"no screen capture", true, false, false, false},
      {"measured before", true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.c().config.animate = c.animate;
    s.world.screenCapture = c.capture;
    // Having a stored maximum is what counts as measured, so one left by an earlier case would
    // keep this case from probing.
    s.c().config.maxSizes.clear();
    // Even 0×0, which stands for no limit, is a measurement: the entry's presence decides, not its
    // value.
    if (c.measured) s.c().config.maxSizes.set("org.mail", MaxSize(0, 0));
    const std::size_t before = probes();
    s.c().measureQuietly("org.mail");
    // Longer than the 200 ms answer, so no probe is still open when the next case starts.
    s.advance(300ms);
    EXPECT_EQ(probes(), before + (c.probes ? 1 : 0));
  }
}

TEST_F(Measuring, MeasuringSeveralApplicationsKeepsItsToastAtLeastOneAndAHalfSeconds) {
  // A second window of org.mail: four windows but three applications, hence three probes below.
  s.world.windows.push_back(s.window(2, 2, "org.mail", Bounds(0, 0, 100, 100)));
  s.world.windows.push_back(s.window(3, 3, "org.fail", Bounds(0, 0, 100, 100)));
  s.world.behaviours["org.fail"].measureFails = true;
  s.world.windows.push_back(s.window(4, 4, "org.slow", Bounds(0, 0, 100, 100)));
  s.world.behaviours["org.slow"].measureDelay = std::nullopt;  // never answers
  s.c().config.minSizes.set("org.slow", MinSize(300, 300));
  Future<bool> done = s.c()._measureApps(s.world.windows);
  EXPECT_TRUE(s.c().measuring);
  ASSERT_TRUE(s.world.shownToasts.contains("measuring"));
  // With no timeout and no close button, the toast stays until the controller takes it down at the
  // end of the measuring.
  EXPECT_EQ(s.world.shownToasts["measuring"]["timeout"], 0.0);
  EXPECT_EQ(s.world.shownToasts["measuring"]["closable"], false);
  s.advance(200ms);
  EXPECT_EQ(probes(), 3u) << "one probe per application, through its first window";
  // The clock stands at 3.2 s, past the 3 s limit that org.slow, which never answers, has to run
  // into before the whole batch can finish.
  s.advance(3s);
  ASSERT_TRUE(done.done());
  EXPECT_FALSE(s.c().measuring);
  EXPECT_FALSE(s.world.shownToasts.contains("measuring"));
  // Failed and silent applications get an unlimited maximum too. As a stored maximum marks an
  // application as measured, quiet measuring will not probe them again.
  EXPECT_EQ(*s.c().config.maxSizes.find("org.slow"), MaxSize(0, 0)) << "measured as unlimited";
  EXPECT_EQ(*s.c().config.maxSizes.find("org.fail"), MaxSize(0, 0));
  EXPECT_EQ(s.c().config.minSizes.find("org.fail"), nullptr);
  EXPECT_EQ(*s.c().config.minSizes.find("org.slow"), MinSize(300, 300)) << "its minimum stays";

  // One fast application: the toast still stays 1.5 s.
  Future<bool> fast = s.c()._measureApps({s.world.windows[0]});
  s.advance(1499ms);
  EXPECT_TRUE(s.c().measuring);
  EXPECT_TRUE(s.world.shownToasts.contains("measuring"));
  s.advance(1ms);
  EXPECT_TRUE(fast.done());
  EXPECT_FALSE(s.c().measuring);
}

TEST(DisplayLookups, ScreensForPresetsAndTitlesOfDisplays) {
  Scenario s;
  const auto screen = [](const char* uuid, const char* name, bool builtin, bool main, double w, double h) {
    ScreenInfo out;
    out.uuid = uuid;
    out.name = name;
    out.builtin = builtin;
    out.main = main;
    out.frame = out.visible = Bounds(0, 0, w, h);
    return out;
  };
  // No screen was added to this scenario, so the first lookup runs against an empty list and must
  // come back without a screen.
  s.start();
  MosaroController& c = s.c();
  const auto target = [&](DisplayTarget display) {
    Layout layout("x", ZoneNode::make());
    layout.display = display;
    const auto found = c.screenForLayout(layout);
    return found ? found->uuid : std::string("none");
  };
  EXPECT_EQ(target(DisplayTarget::main), "none") << "no screens";

  // The main screen is deliberately not the built-in one, and the two largest monitors are equal
  // in size, so that each target has to pick a different screen.
  c.screens = {screen("LAPTOP", "Built-in", true, false, 1512, 982), screen("A", "Dell", false, true, 1920, 1080),
               screen("B", "", false, false, 2560, 1440), screen("C", "LG", false, false, 2560, 1440)};
  EXPECT_EQ(target(DisplayTarget::main), "A");
  EXPECT_EQ(target(DisplayTarget::builtin), "LAPTOP");
  EXPECT_EQ(target(DisplayTarget::external), "B") << "the largest, the earlier of equals";
  // OLD is remembered but not connected, LAPTOP is remembered under another name than its screen
  // reports, and A is remembered without a name though its screen is called Dell.
  c.config.knownDisplays.set("OLD", KnownDisplay{"Studio", false, 5120, 2880, std::nullopt, std::nullopt});
  c.config.knownDisplays.set("LAPTOP", KnownDisplay{"Built-in Retina", true, 1512, 982, std::nullopt, std::nullopt});
  c.config.knownDisplays.set("A", KnownDisplay{"", false, 1920, 1080, std::nullopt, std::nullopt});
  EXPECT_EQ(c.displayTitle("OLD"), "Studio");
  EXPECT_EQ(c.displayTitle("A"), c.config.knownDisplays.find("A")->title()) << "remembered first";
  EXPECT_EQ(c.displayTitle("C"), "LG");
  EXPECT_EQ(c.displayTitle("B"), texts().monitor());
  EXPECT_EQ(c.displayTargetTitle(DisplayTarget::builtin), texts().builtInDisplay());
  EXPECT_EQ(c.displayTargetTitle(DisplayTarget::external), texts().monitor()) << "B, unnamed and not remembered";
  EXPECT_EQ(c.displayTargets(DisplayTarget::main),
            (std::vector<DisplayTarget>{DisplayTarget::main, DisplayTarget::builtin, DisplayTarget::external}));
  // A connected screen gives its own proportions, a display that is only remembered gives its
  // stored size, and an unknown id falls back to 1.6.
  EXPECT_EQ(c.displayAspect("B"), 2560.0 / 1440.0);
  EXPECT_EQ(c.displayAspect("OLD"), 5120.0 / 2880.0);
  EXPECT_EQ(c.displayAspect("NOWHERE"), 1.6);
  std::vector<std::string> monitors;
  // Only remembered displays that are not built in are listed, in the order they were stored:
  // LAPTOP is built in, and B and C were never remembered.
  for (const auto& [uuid, display] : c.monitors()) monitors.push_back(uuid);
  EXPECT_EQ(monitors, (std::vector<std::string>{"OLD", "A"}));
  ASSERT_EQ(c.disconnectedDisplays().size(), 1u);
  EXPECT_EQ(c.disconnectedDisplays()[0].first, "OLD");

  c.screens = {screen("LAPTOP", "Built-in", true, true, 1512, 982)};
  EXPECT_EQ(target(DisplayTarget::external), "LAPTOP") << "no monitor: the main screen";
  EXPECT_EQ(c.displayTargets(DisplayTarget::main),
            (std::vector<DisplayTarget>{DisplayTarget::main, DisplayTarget::builtin, DisplayTarget::external}))
      << "main only as the current target";
  EXPECT_EQ(c.displayTargets(DisplayTarget::builtin),
            (std::vector<DisplayTarget>{DisplayTarget::builtin, DisplayTarget::external}));
  EXPECT_EQ(c.displayTargetTitle(DisplayTarget::external), "Studio") << "the first monitor remembered";
  c.screens.clear();
  c.config.knownDisplays.clear();
  // With nothing connected and nothing remembered, the title is the general one of the target
  // itself.
  EXPECT_EQ(c.displayTargetTitle(DisplayTarget::external), title(DisplayTarget::external));
  EXPECT_EQ(c.displayTargetTitle(DisplayTarget::main), title(DisplayTarget::main));
}

}  // namespace
}  // namespace mosaro::testing
