/*
 * These tests pin down how the configuration is turned into JSON text and back, and what a damaged
 * or older text does on the way in. Most cases start from a JSON string, decode it through `read`
 * at one fixed moment, then compare either the decoded fields or the text written again by
 * `compact`. That comparison is exact, so member order and number format count as part of the
 * format. The closing tests leave JSON aside and check desktop keys, display titles and mode
 * matching. The display title test switches the shared interface language while it runs.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "json/DateTime.h"
#include "json/Reader.h"
#include "model/MosaroConfig.h"
#include "strings/CurrentTexts.h"

namespace mosaro {
namespace {

using testing::decodeErrorOf;

// Decoding takes the current time as an argument. A constant here lets the trash tests compare the
// fallback date exactly.
const json::Timestamp kReadAt = json::Timestamp(std::chrono::seconds(1760000000));

MosaroConfig read(const std::string& text) {
  const json::Json value = json::parse(text);
  return MosaroConfig::fromJson(json::Reader(value), kReadAt);
}

std::string compact(const MosaroConfig& config) { return json::dumpCompact(config.toJson()); }

// The id and name are pasted into the JSON unescaped, so they must not hold quotes or backslashes.
// Display, auto, collapseEmpty, gap and autoName are left out on purpose: the decoder fills them
// in, and they appear in the expected text as "main", "never", true, 8.0 and false.
Layout preset(const std::string& id, const std::string& name) {
  const json::Json value = json::parse(R"({"id":")" + id + R"(","name":")" + name +
                                       R"(","root":{"type":"zone","id":"z","weight":1.0,"apps":["x"]}})");
  return Layout::fromJson(json::Reader(value));
}

TEST(MosaroConfig, DefaultsWriteOnlyTheMembersThatAreAlwaysThere) {
  EXPECT_EQ(json::dumpIndented(MosaroConfig::defaults().toJson()),
            "{\n"
            "  \"version\": 1,\n"
            "  \"gap\": 8.0,\n"
            "  \"autoMode\": true,\n"
            "  \"displayPolicy\": \"none\",\n"
            "  \"animate\": false,\n"
            "  \"dividers\": true,\n"
            "  \"liveDrag\": false,\n"
            "  \"restoreWorkspace\": true,\n"
            "  \"minSizes\": {},\n"
            "  \"desktopNames\": {},\n"
            "  \"desktopSets\": {},\n"
            "  \"knownDisplays\": {},\n"
            "  \"layouts\": []\n"
            "}");
  // An empty file object reads as the defaults and writes the same text again.
  EXPECT_EQ(compact(read("{}")), compact(MosaroConfig::defaults()));
  // A null member counts as absent. This holds even for displayPolicy, gap and layouts, which
  // reject a value of the wrong type.
  EXPECT_EQ(compact(read(R"({"gap":null,"autoMode":null,"layouts":null,"tabBar":null,"displayPolicy":null})")),
            compact(MosaroConfig::defaults()));
}

TEST(MosaroConfig, EveryFieldIsWrittenUnderItsOwnName) {
  MosaroConfig config;
  config.layouts.push_back(preset("p1", "Work"));
  config.gap = 12;
  config.displayPolicy = DisplayPolicy::builtinOff;
  config.animate = true;
  // Sizes are written as a bare pair, width first. A zero, as in the maximum height below, is kept
  // as 0.0 and not dropped.
  config.minSizes.set("app.a", MinSize(800, 600));
  config.maxSizes.set("app.b", MaxSize(1200, 0));
  config.desktopNames.set("uuid-1", "Почта");
  // The display's own size is written as decimals (2560.0), while the mode's w, h and pw are
  // integers and its hz is a decimal.
  config.knownDisplays.set("screen-1", KnownDisplay{"DELL", false, 2560, 1440, PreferredMode{2560, 1440, 5120, 60},
                                                    true});
  // The key is the desktop id, "@" and the display id. It has to agree with the binding's own
  // display, because a key without "@" would be rewritten on reading.
  config.desktopSets.set("uuid-1@screen-1", DesktopBinding{"p1", "screen-1", 2});
  config.trash.push_back(TrashedSet{preset("p0", "Old"), *json::parseLocalDateTime("2026-01-15T10:20:30.123")});
  // Only the first step is given, so the written object has "w" and no member for the other one.
  config.steps.set("app.term", WindowSteps(SizeStep(7, 2), std::nullopt));
  config.autoMode = false;
  config.dividers = false;
  config.liveDrag = true;
  config.restoreWorkspace = false;
  config.autoMeasure = false;
  config.tabBar = TabBarPlacement::outside;
  config.lastTabBarInside = true;
  config.usageTracking = false;
  // Inserted in reverse order, yet the text lists a.app first.
  config.usageExcluded.insert("z.app");
  config.usageExcluded.insert("a.app");
  config.appearance = Appearance::dark;
  config.language = AppLanguage::english;
  // An empty optional is still an entry: it is written as null, which differs from having no
  // override for the group.
  config.hotkeys.set(HotkeyGroup::restore, std::nullopt);
  config.hotkeys.set(HotkeyGroup::center, Hotkey(8, 6400));
  config.gestureHints = false;
  // Hints sit in a set ordered by enum value, so drag is written before stack whatever the order
  // of insertion.
  config.hintsDone.insert(GestureHint::stack);
  config.hintsDone.insert(GestureHint::drag);

  const std::string expected =
      R"({"version":1,"gap":12.0,"autoMode":false,"displayPolicy":"builtinOff","animate":true,"dividers":false,)"
      R"("liveDrag":true,"restoreWorkspace":false,"autoMeasure":false,"tabBar":"outside","lastTabBarInside":true,)"
      R"("usageTracking":false,"appearance":"dark","language":"english","gestureHints":false,)"
      R"("hintsDone":["drag","stack"],"hotkeys":{"restore":null,"center":{"key":8,"mods":6400}},)"
      R"("usageExcluded":["a.app","z.app"],"minSizes":{"app.a":[800.0,600.0]},"maxSizes":{"app.b":[1200.0,0.0]},)"
      R"("desktopNames":{"uuid-1":"Почта"},)"
      R"("desktopSets":{"uuid-1@screen-1":{"set":"p1","display":"screen-1","index":2}},)"
      R"("knownDisplays":{"screen-1":{"name":"DELL","builtin":false,"w":2560.0,"h":1440.0,)"
      R"("mode":{"w":2560,"h":1440,"pw":5120,"hz":60.0},"laptopOff":true}},)"
      R"("layouts":[{"id":"p1","name":"Work","root":{"type":"zone","id":"z","weight":1.0,"apps":["x"]},)"
      R"("display":"main","auto":"never","collapseEmpty":true,"gap":8.0,"autoName":false}],)"
      R"("trash":[{"set":{"id":"p0","name":"Old","root":{"type":"zone","id":"z","weight":1.0,"apps":["x"]},)"
      R"("display":"main","auto":"never","collapseEmpty":true,"gap":8.0,"autoName":false},)"
      R"("at":"2026-01-15T10:20:30.123"}],"steps":{"app.term":{"w":[7.0,2.0]}}})";
  EXPECT_EQ(compact(config), expected);
  // Read back, every field comes home: the text is the same, and the excluded apps keep file order.
  const MosaroConfig back = read(expected);
  EXPECT_EQ(compact(back), expected);
  EXPECT_EQ(std::vector<std::string>(back.usageExcluded.begin(), back.usageExcluded.end()),
            (std::vector<std::string>{"a.app", "z.app"}));
  // The value is optional, and the fallback of true makes a lost value fail here just as a wrong
  // one would.
  EXPECT_FALSE(back.usageTracking.value_or(true));
  EXPECT_EQ(back.knownDisplays.find("screen-1")->laptopOff, true);
}

TEST(MosaroConfig, ConditionalMembersAppearOnlyAwayFromTheirDefault) {
  MosaroConfig config;
  // Set explicitly, true is written too; what leaves the member out is having no value. The same
  // goes for laptopOff, where false is written but the empty mode is not.
  config.usageTracking = true;
  config.tabBar = TabBarPlacement::inside;
  config.knownDisplays.set("s", KnownDisplay{"", true, 1511.5, 981.5, std::nullopt, false});
  const std::string text = compact(config);
  EXPECT_NE(text.find(R"("usageTracking":true)"), std::string::npos);
  EXPECT_NE(text.find(R"("tabBar":"inside")"), std::string::npos);
  EXPECT_NE(text.find(R"({"name":"","builtin":true,"w":1511.5,"h":981.5,"laptopOff":false})"), std::string::npos);
  // The search looks for bare text anywhere in the output, so a name listed here must not occur
  // inside another member or value. "mode" is fine beside "autoMode" because case counts.
  for (const char* absent : {"autoMeasure", "lastTabBarInside", "appearance", "language", "gestureHints",
                             "hintsDone", "hotkeys", "usageExcluded", "maxSizes", "trash", "steps", "mode"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  }
}

TEST(MosaroConfig, LenientMembersFallBackInsteadOfFailing) {
  // Leniency is chosen per member. An unknown hotkey group is skipped with its value unread as a
  // hotkey, but a known group with a broken hotkey still fails, as the path test shows.
  const MosaroConfig config = read(R"({
    "tabBar": "sideways", "appearance": 5, "language": {"name": "english"},
    "hintsDone": ["stack", "wave", "drag"],
    "hotkeys": {"bogus": "anything", "center": null, "maximize": {"key": 46, "mods": 4352}},
    "knownDisplays": {"a": {"mode": 3}, "b": {"name": "LG", "mode": {"w": 1920, "h": 1080}}},
    "trash": [{"set": {"id": "t", "root": {"type": "zone", "id": "z"}}, "at": "yesterday"},
              {"set": {"id": "u", "root": {"type": "zone", "id": "z"}}}],
    "version": "anything", "unknownMember": [1, 2, 3]})");
  EXPECT_EQ(config.tabBar, TabBarPlacement::lastUsed);
  EXPECT_EQ(config.appearance, Appearance::system);
  EXPECT_EQ(config.language, AppLanguage::system);
  EXPECT_EQ(config.hintsDone, (std::set<GestureHint>{GestureHint::drag, GestureHint::stack}));
  EXPECT_EQ(config.hotkeys, (HotkeyOverrides{{HotkeyGroup::center, std::nullopt},
                                             {HotkeyGroup::maximize, Hotkey(46, 4352)}}));
  EXPECT_EQ(config.knownDisplays.find("a")->mode, std::nullopt);
  // A missing pixel width takes the mode's width, so 1920 by 1080 gives pw 1920, and a missing
  // rate becomes 0.
  EXPECT_EQ(config.knownDisplays.find("b")->mode, (PreferredMode{1920, 1080, 1920, 0}));
  ASSERT_EQ(config.trash.size(), 2u);
  // An unreadable date and a missing one both become the time of reading, so the entry survives.
  // The set inside it has no such fallback and must be present.
  EXPECT_EQ(config.trash[0].at, kReadAt);
  EXPECT_EQ(config.trash[1].at, kReadAt);

  // A group switched off stays off through a save; an unknown group is gone.
  const std::string text = compact(config);
  EXPECT_NE(text.find(R"("hotkeys":{"center":null,"maximize":{"key":46,"mods":4352}})"), std::string::npos);
  EXPECT_EQ(text.find("bogus"), std::string::npos);
  EXPECT_EQ(text.find("unknownMember"), std::string::npos);

  EXPECT_EQ(read(R"({"language": "english", "appearance": "light", "tabBar": "outside"})").language,
            AppLanguage::english);
}

TEST(MosaroConfig, WrongTypesFailNamingThePath) {
  struct Row {
    const char* text;
    const char* error;
  };
  // Paths join members with dots and put array positions in brackets, as in layouts[0]. An error
  // at the root has no path and no colon.
  const std::vector<Row> rows = {
      {R"([])", "expected an object"},
      {R"({"gap":"8"})", "gap: expected a number"},
      {R"({"autoMode":"yes"})", "autoMode: expected a boolean"},
      {R"({"usageTracking":1})", "usageTracking: expected a boolean"},
      {R"({"layouts":{}})", "layouts: expected an array"},
      {R"({"layouts":[3]})", "layouts[0]: expected an object"},
      {R"({"displayPolicy":"sometimes"})", "displayPolicy: unknown DisplayPolicy value \"sometimes\""},
      {R"({"displayPolicy":1})", "displayPolicy: expected a string"},
      {R"({"minSizes":{"app":[800]}})", "minSizes.app: expected two numbers"},
      {R"({"maxSizes":{"app":"big"}})", "maxSizes.app: expected an array"},
      {R"({"knownDisplays":{"d":{"mode":{"w":1.5,"h":2}}}})", "knownDisplays.d.mode.w: expected an integer"},
      {R"({"knownDisplays":{"d":{"w":"wide"}}})", "knownDisplays.d.w: expected a number"},
      {R"({"hotkeys":{"center":{"key":8}}})", "hotkeys.center.mods: missing"},
      {R"({"hotkeys":[]})", "hotkeys: expected an object"},
      {R"({"hintsDone":"drag"})", "hintsDone: expected an array"},
      {R"({"usageExcluded":[1]})", "usageExcluded[0]: expected a string"},
      {R"({"desktopNames":{"d":7}})", "desktopNames.d: expected a string"},
      {R"({"desktopSets":{"a@b":{"index":1.5}}})", "desktopSets.a@b.index: expected an integer"},
      {R"({"desktopSets":{"a@b":{"set":5}}})", "desktopSets.a@b.set: expected a string"},
      {R"({"trash":[{"at":"2024-01-01T00:00:00.000"}]})", "trash[0].set: missing"},
      {R"({"steps":{"app":{"w":[7]}}})", "steps.app.w: expected two numbers"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // If bad input is accepted, the helper returns "no error" and the row fails with that text.
    // Exceptions other than DecodeError pass through and fail the test.
    EXPECT_EQ(decodeErrorOf([&] { read(row.text); }), row.error);
  }
}

// A key without "@" is completed from the binding's display: "space-1" on D1 becomes "space-1@D1",
// and with no display the key ends in a bare "@". If the completed key also exists in the file,
// the full key wins in either order, so the result must not depend on which is read first.
TEST(MosaroConfig, OldDesktopKeysMoveToTheirDisplayButNeverOverrideCurrentOnes) {
  struct Row {
    const char* name;
    const char* sets;
    const char* written;
  };
  const std::vector<Row> rows = {
      {"old key gains its display", R"({"space-1":{"set":"p","display":"D1","index":1}})",
       R"({"space-1@D1":{"set":"p","display":"D1","index":1}})"},
      {"old key without a display", R"({"space-2":{"set":null}})",
       R"({"space-2@":{"set":null,"display":"","index":0}})"},
      {"current key after an old one wins", R"({"s":{"set":"old","display":"D"},"s@D":{"set":"new","display":"D"}})",
       R"({"s@D":{"set":"new","display":"D","index":0}})"},
      {"old key after a current one is dropped",
       R"({"s@D":{"set":"new","display":"D"},"s":{"set":"old","display":"D"}})",
       R"({"s@D":{"set":"new","display":"D","index":0}})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const json::Json written = read(std::string(R"({"desktopSets":)") + row.sets + "}").toJson();
    EXPECT_EQ(json::dumpCompact(written["desktopSets"]), row.written);
  }
}

// JSON has no form for NaN or infinity, so encoding throws. Each case uses a fresh config, so that
// the exception can come only from the field under test.
TEST(MosaroConfig, NumbersThatAreNotFiniteAreNeverWritten) {
  MosaroConfig config;
  config.gap = std::nan("");
  EXPECT_THROW(config.toJson(), json::EncodeError);
  MosaroConfig display;
  display.knownDisplays.set("s", KnownDisplay{"", false, std::numeric_limits<double>::infinity(), 1, {}, {}});
  EXPECT_THROW(display.toJson(), json::EncodeError);
  MosaroConfig sizes;
  // Building the size lies outside the expected throw: it must accept NaN, and the error has to
  // come from writing.
  sizes.minSizes.set("app", MinSize(std::nan(""), 1));
  EXPECT_THROW(sizes.toJson(), json::EncodeError);
}

// The desktop part ends at the first "@", so "a@b@c" gives "a". A desktop id must therefore be
// free of "@" to come back whole, while a key without one is returned unchanged.
TEST(DesktopBinding, KeysJoinDesktopAndDisplay) {
  EXPECT_EQ(DesktopBinding::keyOf("uuid-1", "display-2"), "uuid-1@display-2");
  EXPECT_EQ(DesktopBinding::desktopOf("uuid-1@display-2"), "uuid-1");
  EXPECT_EQ(DesktopBinding::desktopOf("a@b@c"), "a");
  EXPECT_EQ(DesktopBinding::desktopOf("space-7"), "space-7");
  EXPECT_EQ(DesktopBinding::desktopOf(""), "");
}

TEST(KnownDisplay, TitleAndModeLabelFollowTheTexts) {
  useLanguage(Language::english);
  const KnownDisplay unnamed{"", false, 1511.5, 981.5, std::nullopt, std::nullopt};
  // Without a name the title is built from the size rounded to whole numbers, 1511.5 by 981.5
  // becoming 1512 and 982. The chosen mode has no effect on it.
  EXPECT_EQ(unnamed.title(), texts().monitorSized(1512, 982));
  EXPECT_EQ(unnamed.withMode(PreferredMode{1, 2, 3, 4}).withLaptopOff(true).title(), texts().monitorSized(1512, 982));
  EXPECT_EQ((KnownDisplay{"DELL U2720Q", false, 1, 1, {}, {}}.title()), "DELL U2720Q");
  // The rate is rounded for display, 59.94 to 60, and a rate of 0 leaves that part out. The pixel
  // width is never shown in these labels.
  EXPECT_EQ((PreferredMode{2560, 1440, 5120, 59.94}.label()), "2560 × 1440 · 60 Hz");
  EXPECT_EQ((PreferredMode{2560, 1440, 2560, 0}.label()), "2560 × 1440");
  // The language outlives this test, so it is set again before the remaining checks, which don't
  // depend on any text.
  useLanguage(Language::russian);

  // The with-methods return changed copies and leave the original alone, so calls can be chained
  // on a const display. Passing nullopt clears the mode again.
  const KnownDisplay chosen = unnamed.withMode(PreferredMode{2560, 1440, 5120, 60}).withLaptopOff(false);
  EXPECT_EQ(chosen.mode, (PreferredMode{2560, 1440, 5120, 60}));
  EXPECT_EQ(chosen.laptopOff, false);
  EXPECT_EQ(chosen.withMode(std::nullopt).mode, std::nullopt);
  EXPECT_EQ(chosen.name, unnamed.name);
}

TEST(PreferredMode, MatchesTheSameSizeAtNearlyTheSameRate) {
  DisplayMode mode;
  // The id plays no part in what is remembered: the preferred mode consists of the two sizes, the
  // pixel width and the rate.
  mode.id = 9;
  mode.w = 2560;
  mode.h = 1440;
  mode.pw = 5120;
  mode.hz = 60;
  const PreferredMode taken = PreferredMode::of(mode);
  EXPECT_EQ(taken, (PreferredMode{2560, 1440, 5120, 60}));
  struct Row {
    const char* name;
    PreferredMode preferred;
    bool matches;
  };
  // Sizes and pixel width must be equal, while the rate has some slack: a difference of 0.06 Hz
  // matches and 0.6 Hz does not.
  const std::vector<Row> rows = {
      {"59.94 Hz against 60", {2560, 1440, 5120, 59.94}, true},
      {"59.4 Hz against 60", {2560, 1440, 5120, 59.4}, false},
      {"other pixel width", {2560, 1440, 2560, 60}, false},
      {"other height", {2560, 1600, 5120, 60}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.preferred.matches(mode), row.matches);
  }
}

}  // namespace
}  // namespace mosaro
