/*
 * Checks the smaller parts around the engine: the JSON and text helpers, the list of regular
 * applications, the memory log line, the minimal default components and the texts of native
 * events. The helper tests call plain functions and compare exact bytes. The engine tests use the
 * fixture's engine without starting it, so they see what it can answer from the simulated desktop
 * alone.
 */
#include <nlohmann/json.hpp>

#include <cstdlib>

#include "Engine/HostJson.h"
#include "Engine/MosaroInterface.h"
#include "Engine/NativeEvents.h"
#include "HostFixture.h"

namespace mosaro::host::testing {
namespace {

using platform::ActivationPolicy;
using EngineTest = HostTest;

TEST(HostJson, RectanglesAreStandardizedDoubles) {
  // A negative width is turned round: starting at 100 with -20 gives x 80 and width 20. A width
  // that is not a number becomes 0, because JSON has no way to write it.
  EXPECT_EQ(jsonText(rectJSON(Rect::make(100, 50, -20, 10))), R"({"x":80.0,"y":50.0,"w":20.0,"h":10.0})");
  EXPECT_EQ(jsonText(rectJSON(Rect::make(0, 0, std::nan(""), 5))), R"({"x":0.0,"y":0.0,"w":0.0,"h":5.0})");
}

TEST(HostJson, ValuesBecomeFreshTextAndBrokenTextNeverSpoilsTheWhole) {
  EXPECT_EQ(owned(jsonString(JsonValue(nullptr))), "null");
  JsonValue list = JsonValue::array();
  list.push_back(JsonValue{{"title", "ok"}});
  // Neither byte can occur in UTF-8. Each is replaced by U+FFFD, the three bytes EF BF BD, and the
  // entry before it comes out unharmed.
  list.push_back(JsonValue{{"title", std::string("bad \xFF\xFE")}});
  EXPECT_EQ(owned(jsonString(list)), "[{\"title\":\"ok\"},{\"title\":\"bad \xEF\xBF\xBD\xEF\xBF\xBD\"}]");
}

TEST(HostJson, PlatformTextIsRepairedAndCutBetweenCodePoints) {
  struct Row {
    const char* name;
    std::string raw;
    std::size_t max;
    std::string expected;
  };
  // The limit counts bytes. Three two-byte letters cut at 5 leave two letters, since the fifth
  // byte would be half of the third; a cut character vanishes without a replacement sign. Bytes
  // that were already broken do get one, and the two bytes of an unfinished sequence share a
  // single sign.
  const Row rows[] = {
      {"short and valid", "Notes", 100, "Notes"},
      {"cut before a two-byte letter", "\xC3\xA9\xC3\xA9\xC3\xA9", 5, "\xC3\xA9\xC3\xA9"},
      {"cut before a four-byte sign", "a\xF0\x9F\x98\x80", 4, "a"},
      {"a stray byte", "a\x80z", 100, "a\xEF\xBF\xBDz"},
      {"a truncated sequence at the end", "ab\xE2\x82", 100, "ab\xEF\xBF\xBD"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(platformText(row.raw, row.max), row.expected);
  }
}

TEST_F(EngineTest, RegularAppsAreRegularOthersWithPositiveIdsPlusUnlistedWindowOwners) {
  const std::int32_t editor = launch("org.example.Editor", "Editor");
  SimApp menuBar;
  menuBar.bundleId = "org.example.Clock";
  menuBar.policy = ActivationPolicy::accessory;
  // A listed accessory program stays out even though it owns a window; being unlisted is what
  // makes the window count for the next one.
  const std::int32_t clock = desktop().launch(menuBar);
  open(clock, Rect::make(0, 0, 100, 20));
  SimApp unlisted;
  unlisted.bundleId = "org.example.Hidden";
  unlisted.listed = false;
  const std::int32_t hidden = desktop().launch(unlisted);
  open(hidden, Rect::make(200, 200, 300, 300));
  SimApp unlistedNoWindows;
  unlistedNoWindows.listed = false;
  desktop().launch(unlistedNoWindows);
  SimApp self;
  self.pid = desktop().ownPid();
  self.bundleId = "app.mosaro.Mosaro";
  desktop().launch(self);
  open(self.pid, Rect::make(0, 0, 400, 400));

  std::vector<std::int32_t> pids;
  for (const auto& [pid, app] : engine->regularApps()) {
    EXPECT_EQ(pid, app.processIdentifier);
    pids.push_back(pid);
  }
  // The order of the applications is not part of the promise, so the pids are sorted before
  // comparing.
  std::sort(pids.begin(), pids.end());
  EXPECT_EQ(pids, (std::vector<std::int32_t>{editor, hidden}));

  // Unlisted applications are found through their windows, so without the window list the hidden
  // one drops out and the listed one remains.
  desktop().setWindowListAvailable(false);
  pids.clear();
  for (const auto& [pid, app] : engine->regularApps()) pids.push_back(pid);
  EXPECT_EQ(pids, std::vector<std::int32_t>{editor});
}

TEST_F(EngineTest, AnApplicationWithoutItsIdYetIsMatchedToAWindowOwnerByBundle) {
  const std::int32_t editor = launch("org.example.Editor", "Editor");
  open(editor, Rect::make(0, 30, 500, 500));
  platform::RunningApplication early;
  early.bundleIdentifier = "org.example.Editor";
  EXPECT_EQ(engine->pid(early), editor);
  early.bundleIdentifier = "org.example.Other";
  EXPECT_EQ(engine->pid(early), 0);
  // An id that is present wins at once, with no check that the bundle matches or that such a
  // window owner exists.
  early.processIdentifier = 77;
  EXPECT_EQ(engine->pid(early), 77);
}

TEST_F(EngineTest, MemoryLineRoundsDownToWholeMegabytes) {
  // The first value is one byte short of 100 megabytes and must read 99; the second is exactly
  // 200.
  desktop().setMemoryFootprint(platform::MemoryFootprint{104857599, 209715200});
  engine->logMemory();
  const auto lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with(" +0000 memory: 99 MB, at most 200 MB")) << lines[0];
}

TEST_F(EngineTest, MinimalComponentsDoTheLeastTheirUsersMayRelyOn) {
  EXPECT_FALSE(engine->animator->enabled);
  std::vector<std::uint32_t> moved;
  int done = 0;
  // The minimal animator still makes each move, in the given order, and reports the end once. All
  // of it happens within the call, so users may rely on the callbacks without turning the loop.
  engine->animator->apply({{1, 10, {}, {}}, {1, 11, {}, {}}}, Choreography{},
                          [&](const WindowMove& m) { moved.push_back(m.wid); }, nullptr, [&] { ++done; });
  EXPECT_EQ(moved, (std::vector<std::uint32_t>{10, 11}));
  EXPECT_EQ(done, 1);
  int ran = 0;
  engine->animator->covering(1, 10, {}, [&] { ++ran; });
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(engine->overlays->dragging());

  EXPECT_FALSE(engine->updates->isOn());
  engine->updates->start();
  ASSERT_EQ(logLines().size(), 1u);
  EXPECT_TRUE(logLines()[0].ends_with("updates: not a distribution build, not checking"));
  // Updates count as on when both the feed and the key are present; the feed alone is not enough.
  // The values are looked up anew at each question, since no restart lies between the checks.
  desktop().setBundleValue(platform::BundleKey::updateFeed, "https://updates.example/feed.xml");
  EXPECT_FALSE(engine->updates->isOn());
  desktop().setBundleValue(platform::BundleKey::updateKey, "c2lnbmluZyBrZXk=");
  EXPECT_TRUE(engine->updates->isOn());
}

TEST(NativeEvents, ComponentPayloadsGetTheirTypeUnlessTheyCarryOne) {
  EXPECT_EQ(jsonText(events::grip(JsonValue{{"id", "seam-1"}, {"phase", "down"}})),
            R"({"type":"grip","id":"seam-1","phase":"down"})");
  // Sizes are written as doubles, and a maximum of 0 is passed on as 0.0 instead of being left
  // out.
  EXPECT_EQ(jsonText(events::measured(3, 4, 500, 300, 0, 0)),
            R"({"type":"measured","pid":3,"wid":4,"w":500.0,"h":300.0,"maxW":0.0,"maxH":0.0})");
  EXPECT_EQ(jsonText(events::stepped(3, 4, {40, 30}, {{6, 13}, {12, 26}})),
            R"({"type":"stepped","pid":3,"wid":4,"min":[40.0,30.0],"grow":[[6.0,13.0],[12.0,26.0]]})");
}

}  // namespace
}  // namespace mosaro::host::testing
