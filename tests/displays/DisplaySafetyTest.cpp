/*
 * Runs DisplaySafety against a simulated table of displays and checks how it switches them, lists
 * external monitors, describes the set-up and reads stored ids. The fixture writes displays and a
 * script of failures into the table, DisplaySafety gets at them through the contract object built
 * on that table, and switching results are read back from the table itself. Each call of set
 * replaces the displays and the script together, so several scenarios can follow one another
 * within one test.
 */
#include <gtest/gtest.h>

#include "Displays/DisplaySafety.h"
#include "platform/sim/SimDisplayTable.h"

namespace mosaro::displays {
namespace {

using platform::DisplayMode;
using platform::sim::SimDisplay;
using platform::sim::SimDisplayScript;
using platform::sim::SimDisplayState;

constexpr const char* kPanel = "37D8832A-2D66-02CA-B9F7-8F30A301B230";
constexpr const char* kDell = "4C2E8A10-0B1F-4D7A-9E61-2A3B4C5D6E7F";
constexpr const char* kLg = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";

SimDisplay panel() {
  SimDisplay d;
  d.id = 1;
  d.uuid = kPanel;
  d.connector = "eDP-1";
  d.builtin = true;
  d.vendor = 1552;
  d.model = 41011;
  // The first number identifies the mode, and currentMode has to repeat it for the display to have
  // a mode. The description test expects 1440x900@60 from this row: the first size pair, with 59.5
  // rounded up.
  d.modes = {{7, 1440, 900, 2880, 1800, 59.5, true}};
  d.currentMode = 7;
  return d;
}

// The connector follows from the id, so id 2 gives DP-2. Passing std::nullopt makes a display that
// is online but cannot be named by UUID.
SimDisplay monitor(std::uint32_t id, std::optional<std::string> uuid) {
  SimDisplay d;
  d.id = id;
  d.uuid = std::move(uuid);
  d.connector = "DP-" + std::to_string(id);
  d.vendor = 4268;
  d.model = 41156;
  d.modes = {{3, 2560, 1440, 2560, 1440, 59.951, true}};
  d.currentMode = 3;
  return d;
}

// A laptop with its panel and whatever the test plugs in, over the displays contract.
class DisplaySafetyTest : public ::testing::Test {
 protected:
  // Leaving out the script replaces an earlier one with the default, so failures set up for one
  // scenario do not leak into the next.
  void set(std::vector<SimDisplay> displays, SimDisplayScript script = {}) {
    table.change([&](SimDisplayState& s) {
      s.displays = std::move(displays);
      s.script = script;
    });
  }
  // Reads the table instead of asking DisplaySafety, so an answer and its real effect are checked
  // separately. An id that is not in the table counts as dark.
  bool lit(std::uint32_t id) {
    for (const SimDisplay& d : table.read().displays)
      if (d.id == id) return d.online();
    return false;
  }

  platform::sim::SimDisplayTable table;
  // Built from table, which therefore has to be declared first: members are constructed in the
  // order of declaration.
  platform::sim::SimTableDisplays displays{table};
};

TEST_F(DisplaySafetyTest, SwitchingAnswersItsErrorWordsAndLeavesNoConfigurationOpen) {
  struct Row {
    const char* name;
    SimDisplayScript script;
    bool external;  // a monitor stays lit besides the panel
    std::uint32_t id;
    bool enabled;
    // std::nullopt stands for success. Where the system gave a code, it follows the word after a
    // colon, as in refused:-67.
    std::optional<std::string> answer;
    bool panelLitAfter;
  };
  SimDisplayScript noSwitch;
  noSwitch.canSwitch = false;
  SimDisplayScript noBegin;
  noBegin.refuseBegin = true;
  SimDisplayScript refusing;
  // One request is refused and the next is accepted, which the two calls after the table of rows
  // rely on.
  refusing.refuseRequests = 1;
  refusing.refusalCode = -67;
  SimDisplayScript notApplied;
  notApplied.completeCode = 1004;
  // The rows also fix which check wins: without a switch function even id 0 answers unsupported,
  // while id 0 with a working one answers noBuiltIn. Switching on a display that is lit already,
  // or one that is gone, counts as success.
  const std::vector<Row> rows = {
      {"no switch function, any id", noSwitch, true, 1, false, "unsupported", true},
      {"no switch function, no id", noSwitch, true, 0, true, "unsupported", true},
      {"no built-in display remembered", {}, true, 0, false, "noBuiltIn", true},
      {"off would leave nothing lit", {}, false, 1, false, "noExternal", true},
      {"the system will not begin", noBegin, true, 1, false, "configRefused", true},
      {"the request is refused", refusing, true, 1, false, "refused:-67", true},
      {"the configuration does not complete", notApplied, true, 1, false, "notApplied:1004", true},
      {"off with a monitor lit", {}, true, 1, false, std::nullopt, false},
      {"on while lit already", {}, true, 1, true, std::nullopt, true},
      {"on of a display that is gone", {}, false, 99, true, std::nullopt, true},
  };
  for (const Row& row : rows) {
    std::vector<SimDisplay> list = {panel()};
    if (row.external) list.push_back(monitor(2, kDell));
    set(list, row.script);
    EXPECT_EQ(DisplaySafety::setEnabled(displays, row.id, row.enabled), row.answer) << row.name;
    EXPECT_EQ(lit(1), row.panelLitAfter) << row.name;
    // Holds for the failing rows too: a configuration that was begun must be ended on every path
    // these rows take.
    EXPECT_EQ(table.openConfigurations(), 0) << row.name;
  }

  // After a refusal the next switch begins a configuration of its own and goes through.
  set({panel(), monitor(2, kDell)}, refusing);
  // Uses up the single refusal in the script. The table is not set again, so the same call on the
  // next line succeeds.
  EXPECT_EQ(DisplaySafety::setEnabled(displays, 1, false), "refused:-67");
  EXPECT_EQ(DisplaySafety::setEnabled(displays, 1, false), std::nullopt);
  EXPECT_FALSE(lit(1));
  // The panel is dark and the monitor is the last lit display: it stays lit, whoever asks.
  EXPECT_EQ(DisplaySafety::setEnabled(displays, 2, false), "noExternal");
  EXPECT_TRUE(lit(2));
  EXPECT_EQ(DisplaySafety::setEnabled(displays, 1, true), std::nullopt);
  EXPECT_TRUE(lit(1));
}

TEST_F(DisplaySafetyTest, ExternalMonitorsAreTheOnlineDisplaysThatAreNotBuiltIn) {
  // It has a UUID of its own, so its absence from the results below comes from being unplugged
  // alone.
  SimDisplay unplugged = monitor(4, "FFFFFFFF-0000-0000-0000-000000000000");
  unplugged.connected = false;
  set({panel(), monitor(2, kDell), monitor(3, std::nullopt), unplugged, monitor(5, kLg)});
  // Being online needs no UUID: display 3 is listed here but drops out of the UUID set below.
  EXPECT_EQ(DisplaySafety::onlineDisplays(displays), (std::vector<std::uint32_t>{1, 2, 3, 5}));
  EXPECT_EQ(DisplaySafety::externalUUIDs(displays), (std::set<std::string>{kDell, kLg}))
      << "neither the panel, nor a display without UUID, nor one unplugged";
  EXPECT_EQ(DisplaySafety::uuid(displays, 2), kDell);
  EXPECT_EQ(DisplaySafety::uuid(displays, 3), std::nullopt);
  EXPECT_EQ(DisplaySafety::uuid(displays, 4), std::nullopt);

  struct Row {
    std::set<std::string> anchors;
    bool online;
  };
  // One anchor online is enough, as in the row that pairs an unplugged monitor with a connected
  // one. The panel's UUID does not count although the panel is online, because it is not external.
  for (const Row& row : std::vector<Row>{{{}, false},
                                         {{kLg}, true},
                                         {{"FFFFFFFF-0000-0000-0000-000000000000", kDell}, true},
                                         {{"FFFFFFFF-0000-0000-0000-000000000000"}, false},
                                         {{kPanel}, false}}) {
    EXPECT_EQ(DisplaySafety::anchoredMonitorOnline(displays, row.anchors), row.online) << row.anchors.size();
  }

  set({panel()});
  EXPECT_TRUE(DisplaySafety::externalUUIDs(displays).empty());
  EXPECT_FALSE(DisplaySafety::anchoredMonitorOnline(displays, {}));
  EXPECT_FALSE(DisplaySafety::anchoredMonitorOnline(displays, {kDell}));
}

TEST_F(DisplaySafetyTest, TheDescriptionNamesEachDisplayAndEachExternalProduct) {
  SimDisplay dell = monitor(2, kDell);
  // The names are given in another order than the expected text, which lists them alphabetically.
  dell.attributes = platform::DisplayAttributes{{"YearOfManufacture", "2021"}, {"ManufacturerID", "DEL"}, {"ProductID", "41156"}};
  SimDisplay bare = monitor(3, std::nullopt);
  // No entry in the mode list has number 0, so the description says "no mode" for this display.
  bare.currentMode = 0;
  set({panel(), dell, bare});
  // UUIDs are cut to their first eight characters and a missing one shows as a question mark. The
  // connectors part has one entry for each external display, "empty" where there are no
  // attributes; the panel adds none, so that part is blank when it is alone.
  EXPECT_EQ(DisplaySafety::describe(displays),
            "displays: 1 builtin 1552/41011 37D8832A 1440x900@60; 2 ext 4268/41156 4C2E8A10 2560x1440@60; "
            "3 ext 4268/41156 ? no mode | connectors: ManufacturerID=DEL,ProductID=41156,YearOfManufacture=2021; "
            "empty");

  set({panel()});
  EXPECT_EQ(DisplaySafety::describe(displays), "displays: 1 builtin 1552/41011 37D8832A 1440x900@60 | connectors: ");
}

// Zero is the "none" value, the same id that makes switching off answer noBuiltIn. The range has
// to be checked before narrowing: -1 cut to 32 bits would become 4294967295, which is accepted
// below as the largest real id.
TEST(DisplayIdTest, AStoredIdThatIsNotAnUnsigned32BitNumberIsNone) {
  EXPECT_EQ(DisplaySafety::displayIdFrom(std::nullopt), 0u);
  EXPECT_EQ(DisplaySafety::displayIdFrom(-1), 0u);
  EXPECT_EQ(DisplaySafety::displayIdFrom(std::int64_t{1} << 32), 0u);
  EXPECT_EQ(DisplaySafety::displayIdFrom(4294967295), 4294967295u);
  EXPECT_EQ(DisplaySafety::displayIdFrom(69733248), 69733248u);
}

}  // namespace
}  // namespace mosaro::displays
