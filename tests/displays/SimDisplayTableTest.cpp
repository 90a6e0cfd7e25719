/*
 * Checks the simulated display table: two table objects sharing one JSON file, the paths it
 * accepts, and the notices worked out from two lists of displays. The two objects have nothing but
 * the path in common, so whatever one sees of the other's changes has come through the file. The
 * notices are computed from plain values and need no table.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/sim/SimDisplayTable.h"
#include "support/ChildProcess.h"

namespace mosaro::platform::sim {
namespace {

// Starts in mode 1 and offers mode 2, so a test can change the mode to another valid one.
SimDisplay display(std::uint32_t id, const char* uuid) {
  SimDisplay d;
  d.id = id;
  d.uuid = uuid;
  d.modes = {{1, 1920, 1080, 1920, 1080, 60, true}, {2, 1280, 720, 1280, 720, 59.94, false}};
  d.currentMode = 1;
  return d;
}

TEST(SimDisplayTableTest, TwoProgramsOnOneFileSeeEachOthersSwitchesAtOnce) {
  testing::TempDir dir;
  const std::string path = dir.path() + "/displays.json";
  std::string error;
  auto mine = SimDisplayTable::inFile(path, error);
  auto theirs = SimDisplayTable::inFile(path, error);
  ASSERT_TRUE(mine && theirs) << error;
  EXPECT_TRUE(mine->read().displays.empty()) << "no file yet";

  SimDisplay panel = display(0, "A");
  panel.builtin = true;
  panel.attributes = DisplayAttributes{{"ProductName", "Color LCD"}};
  // Both rows have id 0, which asks for a number; they become 1 and 2 in list order.
  mine->change([&](SimDisplayState& s) { s.displays = {panel, display(0, "B")}; });
  const SimDisplayState seen = theirs->read();
  ASSERT_EQ(seen.displays.size(), 2u);
  EXPECT_EQ(seen.displays[0].id, 1u) << "rows without id are numbered";
  EXPECT_EQ(seen.displays[1].id, 2u);
  EXPECT_EQ(seen.displays[0].attributes, panel.attributes);
  EXPECT_EQ(seen.displays[1].modes, display(0, "B").modes);

  // The other program switches the panel off through the contract; this one sees it, notices follow.
  std::vector<int> changed;
  SimTableDisplays displays(*theirs, [&] { changed.push_back(1); });
  auto configuration = displays.beginConfiguration();
  ASSERT_TRUE(configuration);
  // Zero means accepted. The request is only held by the configuration, and complete() below puts
  // it into the file.
  ASSERT_EQ(configuration->setEnabled(1, false), 0);
  EXPECT_TRUE(mine->read().displays[0].lit) << "nothing takes effect before the configuration completes";
  ASSERT_EQ(configuration->complete(ConfigurationScope::session), 0);
  EXPECT_FALSE(mine->read().displays[0].lit);
  // One completed configuration gives one notice.
  EXPECT_EQ(changed.size(), 1u);
  // A display that is switched off is no longer online, although its row stays in the table.
  EXPECT_EQ(onlineDisplaysOf(mine->read()).size(), 1u);

  // A file that is not JSON reads as an empty table and is replaced by the next change.
  std::ofstream(path) << "not json";
  EXPECT_TRUE(theirs->read().displays.empty());
  mine->change([&](SimDisplayState& s) { s.displays = {display(7, "C")}; });
  EXPECT_EQ(theirs->read().displays.at(0).uuid, "C");
}

TEST(SimDisplayTableTest, OnlyAJsonFileCanHoldTheTable) {
  std::string error;
  // In turn: a relative path, no .json ending, an ending without a name, and a space in the name.
  for (const char* path : {"displays.json", "/tmp/displays", "/tmp/.json", "/tmp/dis plays.json"}) {
    // Cleared each time, so a message left from the previous path cannot satisfy the check.
    error.clear();
    EXPECT_FALSE(SimDisplayTable::inFile(path, error)) << path;
    EXPECT_FALSE(error.empty()) << path;
  }
}

TEST(DisplayChangesTest, AddedRemovedAndChangedDisplaysEachGiveOneNotice) {
  SimDisplayState before;
  before.displays = {display(1, "A"), display(2, "B"), display(3, "C")};
  SimDisplayState after = before;
  after.displays.erase(after.displays.begin());  // 1 goes
  // After the erase, index 0 is display 2.
  after.displays[0].currentMode = 2;             // 2 changes mode
  after.displays.push_back(display(4, "D"));     // 4 comes; 3 stays as it was
  // The two flags mean added and removed; both false means changed in place. Display 3 is the same
  // in both lists and gives no notice.
  EXPECT_EQ(displayChanges(onlineDisplaysOf(before), onlineDisplaysOf(after)),
            (std::vector<DisplayChange>{{1, false, true}, {2, false, false}, {4, true, false}}));
  EXPECT_TRUE(displayChanges(onlineDisplaysOf(after), onlineDisplaysOf(after)).empty());
}

}  // namespace
}  // namespace mosaro::platform::sim
