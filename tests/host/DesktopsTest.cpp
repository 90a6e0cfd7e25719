/*
 * Runs the desktop and size-limit queries against a simulated window server and compares the
 * answers exactly, often as literal JSON text. The record and log-name tests are pure computations
 * and need no fixture. The tests on the simulated desktop share one layout of two screens and four
 * desktops, built before each test, and open their own windows on it. They ask either through the
 * exported functions, which answer in JSON, or through a Desktops object, which answers with C++
 * values.
 */
#include <nlohmann/json.hpp>

#include "Engine/Desktops.h"
#include "Engine/MosaroInterface.h"
#include "Engine/WindowConstraints.h"
#include "HostFixture.h"

namespace mosaro::host::testing {
namespace {

using platform::DisplaySpaces;
using platform::SpaceRecord;

// A row gives id64 only when it must differ from the managed id; otherwise the managed id stands
// in for both. Type 0 is an ordinary space, and the rows below use 4 for a full-screen one.
SpaceRecord space(std::optional<std::string> uuid, std::optional<std::int64_t> managed,
                  std::optional<std::int64_t> type = 0, std::optional<std::int64_t> id64 = std::nullopt) {
  return SpaceRecord{std::move(uuid), managed, id64 ? id64 : managed, type};
}

// --- Desktop keys and records, computed from the window server's answer

TEST(DesktopRecords, KeysIndexesAndTheCurrentDesktop) {
  struct Row {
    const char* name;
    std::vector<DisplaySpaces> displays;
    std::vector<DesktopRecord> expected;
  };
  // In the first row A takes index 1, F is full screen and gets 0 without using up a number, so B
  // is 2, and C starts at 1 again on D2. Where the display has no current space, or one that
  // yields no key, no record is marked current. The space that has just id64 9 is dropped, so id64
  // alone never makes a key.
  const Row rows[] = {
      {"ordinary, full screen, ordinary; the count starts again on the next display",
       {{"D1", space("A", 1), {space("A", 1), space("F", 2, 4), space("B", 3)}},
        {"D2", space("C", 4), {space("C", 4)}}},
       {{"A", "D1", 1, false, true}, {"F", "D1", 0, true, false}, {"B", "D1", 2, false, false},
        {"C", "D2", 1, false, true}}},
      {"a type that is absent counts as ordinary", {{"D1", std::nullopt, {space("A", 1, std::nullopt)}}},
       {{"A", "D1", 1, false, false}}},
      {"no uuid: the key is made of the managed id", {{"D1", space("", 42), {space("", 42), space(std::nullopt, 7)}}},
       {{"space-42", "D1", 1, false, true}, {"space-7", "D1", 2, false, false}}},
      {"a space with neither is left out and not counted",
       {{"D1", space(std::nullopt, std::nullopt), {space(std::nullopt, std::nullopt, 0, 9), space("B", 3)}}},
       {{"B", "D1", 1, false, false}}},
      {"a display without an identifier", {{std::nullopt, space("A", 1), {space("A", 1)}}}, {{"A", "", 1, false, true}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(desktopRecords(row.displays), row.expected);
  }
}

TEST(DesktopRecords, LogNamesTellTheDesktopsOfOneDisplayApart) {
  // The long keys are cut to their first eight characters, but a part from the slash on is kept,
  // because two desktops of one display could otherwise share a log name. "space-42" is exactly
  // eight characters long and "LEFT" is shorter, so both stay whole.
  const std::pair<const char*, const char*> rows[] = {
      {"0C6A41D2-6C93-4D4F-9A52-7E3B3C0F1A11", "0C6A41D2"},
      {"space-42", "space-42"},
      {"4CD6C291-4887-DD4A-68E4-C9FFBED8B077/desktop-2", "4CD6C291/desktop-2"},
      {"LEFT/desktop-12", "LEFT/desktop-12"},
      {"", ""},
  };
  for (const auto& [key, name] : rows) EXPECT_EQ(desktopLogName(key), name) << key;
}

// --- Desktops on the simulated desktop

class DesktopsTest : public HostTest {
 protected:
  // The base fixture already provides the main screen, so one screen is added here. Adding
  // desktops does not switch to them: mainFirst and sideFirst stay the visible ones, while named
  // and game are hidden.
  DesktopsTest() {
    platform::sim::SimScreen side;
    side.uuid = "SIDE-UUID";
    side.frame = Rect::make(1440, 0, 1920, 1080);
    main = desktop().simScreens().front().displayId;
    second = desktop().addScreen(side);
    // Each screen starts with one desktop; the main one gets a named one, a full-screen one and another.
    mainFirst = desktop().currentSpace(main);
    named = desktop().addSpace(main, "NAMED-UUID");
    game = desktop().addSpace(main, "GAME-UUID", 4);
    sideFirst = desktop().currentSpace(second);
    pid = launch("org.example.Editor", "Editor");
  }

  // The window is opened first because its number is needed to assign desktops. The given list
  // then replaces whatever desktop it opened on, and an empty list is kept as a case of its own.
  std::uint32_t windowOn(std::vector<std::int64_t> spaces, Rect frame = Rect::make(100, 100, 400, 300)) {
    SimWindow w;
    w.pid = pid;
    w.frame = frame;
    const std::uint32_t wid = desktop().openWindow(w);
    desktop().setWindowSpaces(wid, spaces);
    return wid;
  }

  std::uint32_t main = 0, second = 0;
  std::int64_t mainFirst = 0, named = 0, game = 0, sideFirst = 0;
  std::int32_t pid = 0;
};

TEST_F(DesktopsTest, TheDesktopListNamesEveryDesktopOfEveryDisplay) {
  // The desktops the screens start with have no uuid, so their keys are built from managed ids
  // that the simulation hands out at run time.
  const std::string first = "space-" + std::to_string(mainFirst);
  const std::string side = "space-" + std::to_string(sideFirst);
  EXPECT_EQ(owned(mosaro_desktops()),
            R"([{"key":")" + first + R"(","display":"","index":1,"fullscreen":false,"current":true},)"
            R"({"key":"NAMED-UUID","display":"","index":2,"fullscreen":false,"current":false},)"
            R"({"key":"GAME-UUID","display":"","index":0,"fullscreen":true,"current":false},)"
            R"({"key":")" + side + R"(","display":"SIDE-UUID","index":1,"fullscreen":false,"current":true}])");
  // A switch changes the current flags and leaves the order of the list alone, so the same
  // positions can be compared before and after.
  desktop().switchSpace(named);
  const auto list = JsonValue::parse(owned(mosaro_desktops()));
  EXPECT_EQ(list[0]["current"], false);
  EXPECT_EQ(list[1]["current"], true);
}

TEST_F(DesktopsTest, OnlyWindowsOnExactlyOneHiddenDesktopAreElsewhere) {
  // This window and the one on the full-screen desktop, opened last, are the two that must be
  // reported; those between them each break one condition.
  const std::uint32_t away = windowOn({named}, Rect::make(10, 40, 600, 500));
  windowOn({mainFirst});              // shown now
  windowOn({named, game});            // on two desktops
  windowOn({});                       // on every desktop
  windowOn({named}, Rect::make(0, 0, 49, 300));  // too small
  // The next three windows also sit on the hidden desktop, but are ruled out by their layer, by
  // being fully transparent, and by belonging to this program.
  SimWindow layered;
  layered.pid = pid;
  layered.layer = 3;
  desktop().setWindowSpaces(desktop().openWindow(layered), {named});
  SimWindow clear;
  clear.pid = pid;
  clear.alpha = 0;
  desktop().setWindowSpaces(desktop().openWindow(clear), {named});
  SimWindow own;
  own.pid = desktop().ownPid();
  desktop().setWindowSpaces(desktop().openWindow(own), {named});
  const std::uint32_t gameWindow = windowOn({game});

  const auto list = JsonValue::parse(owned(mosaro_windows_elsewhere()));
  // A wrong count stops the test here, since the checks below index into the list.
  ASSERT_EQ(list.size(), 2u) << list.dump();
  EXPECT_EQ(list[0]["wid"], gameWindow) << "front to back";
  EXPECT_EQ(list[1].dump(), R"({"pid":)" + std::to_string(pid) + R"(,"wid":)" + std::to_string(away) +
                                R"(,"bundle":"org.example.Editor","frame":{"x":10.0,"y":40.0,"w":600.0,"h":500.0},)"
                                R"("desktop":"NAMED-UUID"})");

  // With the named desktop on screen, its window is no longer elsewhere. The windows left behind
  // on the first desktop may now be listed, so the check looks for this one number instead of an
  // empty list.
  desktop().switchSpace(named);
  for (const auto& w : JsonValue::parse(owned(mosaro_windows_elsewhere()))) EXPECT_NE(w["wid"], away);
}

TEST_F(DesktopsTest, PinningMovesWindowsToTheDesktopOfAKey) {
  Desktops desktops(*platform);
  const std::uint32_t a = windowOn({mainFirst});
  // Starting on two desktops shows that pinning replaces the old set instead of adding to it:
  // afterwards b is on the named desktop alone.
  const std::uint32_t b = windowOn({named, game});
  EXPECT_TRUE(desktops.pin({a, b}, "NAMED-UUID"));
  // The repeated a collapses into one entry, so three numbers give a map of two.
  const auto where = desktops.desktops({a, b, a});
  ASSERT_TRUE(where);
  EXPECT_EQ(where->size(), 2u);
  EXPECT_EQ(where->at(a), std::set<std::string>{"NAMED-UUID"});
  EXPECT_EQ(where->at(b), std::set<std::string>{"NAMED-UUID"});
  EXPECT_TRUE(desktops.pin({}, "GAME-UUID")) << "asked, with no windows";
  EXPECT_FALSE(desktops.pin({a}, "NO-SUCH-UUID"));
  EXPECT_TRUE(desktops.desktops({})->empty());
  // An unknown window still gets an entry, with an empty set, so callers can look up each number
  // they asked about.
  EXPECT_TRUE(desktops.desktops({999999})->at(999999).empty());
}

TEST_F(DesktopsTest, WithoutTheWindowServersDesktopCallsEverythingAnswersUnsupported) {
  // The window is placed while the desktop calls still work; they are switched off afterwards.
  const std::uint32_t a = windowOn({named});
  desktop().setSpacesAvailable(false);
  Desktops desktops(*platform);
  EXPECT_EQ(owned(mosaro_desktops()), "[]");
  EXPECT_EQ(owned(mosaro_windows_elsewhere()), "[]");
  EXPECT_FALSE(desktops.pin({a}, "NAMED-UUID"));
  EXPECT_FALSE(desktops.desktops({a}));
  // Even an empty question gets no value here, whereas with the calls available it gets an empty
  // map. That difference is how a caller tells "unsupported" from "nothing found".
  EXPECT_FALSE(desktops.desktops({}));
}

// --- Size limits

class WindowConstraintsTest : public HostTest {
 protected:
  std::uint32_t window(platform::Size minimum, platform::Size maximum) {
    SimWindow w;
    w.pid = pid;
    w.minSize = minimum;
    w.maxSize = maximum;
    return desktop().openWindow(w);
  }
  std::int32_t pid = launch("org.example.Editor", "Editor");
};

TEST_F(WindowConstraintsTest, OnlyUsableSidesCount) {
  // One unusable side discards the whole pair: the minimum of 10000 by 200 is left out although
  // 200 alone would do. The values 9999.5 and 1 still count, so the upper bound lies above 9999.5
  // and no higher than 10000.
  const std::uint32_t usual = window({300, 200}, {1200, 900});
  const std::uint32_t none = window({0, 0}, {0, 0});
  const std::uint32_t huge = window({10000, 200}, {1e30, 10000});
  const std::uint32_t edge = window({9999.5, 1}, {9999.5, 1});
  const std::string ids = "[" + std::to_string(usual) + "," + std::to_string(none) + "," + std::to_string(huge) + "," +
                          std::to_string(edge) + ",77777]";
  const auto u = std::to_string(usual), n = std::to_string(none), h = std::to_string(huge), e = std::to_string(edge);
  EXPECT_EQ(owned(mosaro_window_minimums(ids.c_str())),
            R"({")" + u + R"(":[300.0,200.0],")" + e + R"(":[9999.5,1.0]})");
  // Maximums treat unusable values differently from minimums: the window stays in the answer with
  // 0 by 0. Just the unknown number 77777 is missing from both answers.
  EXPECT_EQ(owned(mosaro_window_maximums(ids.c_str())), R"({")" + u + R"(":[1200.0,900.0],")" + n +
                                                            R"(":[0.0,0.0],")" + h + R"(":[0.0,0.0],")" + e +
                                                            R"(":[9999.5,1.0]})");
}

TEST_F(WindowConstraintsTest, ArgumentsThatAreNoListOfWindowNumbersAnswerAnEmptyObject) {
  const std::uint32_t wid = window({300, 200}, {1200, 900});
  // A fraction spoils the whole list, so even the valid number before it gets no answer. Integers
  // outside the range, such as -1 or 4294967296, one more than 32 bits can hold, are passed over
  // and the rest is answered.
  const std::string wrapped = "[" + std::to_string(wid) + ", 1.5]";
  const std::string skipped = "[-1, 4294967296, " + std::to_string(wid) + "]";
  for (const char* json : {"[]", "[1, 2", "{\"a\": 1}", "7", wrapped.c_str(), static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(json ? json : "NULL");
    EXPECT_EQ(owned(mosaro_window_minimums(json)), "{}");
    EXPECT_EQ(owned(mosaro_window_maximums(json)), "{}");
  }
  EXPECT_EQ(owned(mosaro_window_minimums(skipped.c_str())), R"({")" + std::to_string(wid) + R"(":[300.0,200.0]})")
      << "numbers that are no window number are skipped";
  // Without the constraint calls, a window that does have limits answers just like bad input.
  desktop().setWindowConstraintsAvailable(false);
  const std::string ids = "[" + std::to_string(wid) + "]";
  EXPECT_EQ(owned(mosaro_window_minimums(ids.c_str())), "{}");
  EXPECT_EQ(owned(mosaro_window_maximums(ids.c_str())), "{}");
}

}  // namespace
}  // namespace mosaro::host::testing
