/*
 * Starts the built program as a child process and checks that it and the test see each other's
 * display changes through one table file. The test first writes what an earlier run would leave: a
 * dark panel, the flag that Mosaro darkened it, and the monitor it depended on. Once the program
 * runs, the test unplugs that monitor and waits for the table and the preferences to show the
 * panel lit again. The log and the exit status are checked last.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/defaults/UserDefaults.h"
#include "platform/sim/SimDisplayTable.h"
#include "support/ChildProcess.h"

namespace mosaro::platform::sim {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPanel = "37D8832A-2D66-02CA-B9F7-8F30A301B230";
constexpr const char* kDell = "4C2E8A10-0B1F-4D7A-9E61-2A3B4C5D6E7F";
constexpr const char* kDomain = "app.mosaro.Mosaro";

// A file that cannot be opened gives an empty text. The search for the "laptop screen on" line
// therefore also proves that the log exists, which the "app error" check alone would not.
std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program on the simulation shares its display table with this test through MOSARO_SIM_DISPLAYS:
// it sees the monitor this test unplugs and lights the panel an earlier run left dark, and this test
// sees the panel lit.
TEST(DisplayFileTest, TheProgramAndAnotherProgramSeeEachOthersDisplayChanges) {
  testing::TempDir home;
  const std::string data = home.path() + "/Library/Application Support/Mosaro";
  const std::string path = home.path() + "/displays.json";
  std::string error;
  auto table = SimDisplayTable::inFile(path, error);
  ASSERT_TRUE(table) << error;
  table->change([](SimDisplayState& s) {
    SimDisplay panel;
    panel.id = 1;
    panel.uuid = kPanel;
    panel.connector = "eDP-1";
    panel.builtin = true;
    panel.lit = false;
    panel.modes = {{1, 1440, 900, 2880, 1800, 60, true}};
    panel.currentMode = 1;
    SimDisplay dell;
    dell.id = 2;
    dell.uuid = kDell;
    dell.modes = {{1, 2560, 1440, 2560, 1440, 60, true}};
    dell.currentMode = 1;
    s.displays = {panel, dell};
  });
  // The same folder the child uses under its HOME, so both sides share these keys. They must be
  // written before the child starts, and the id 1 is that of the panel above.
  defaults::UserDefaults defaults(data + "/Preferences");
  defaults.setValue(kDomain, "mosaro.builtinDisabledByMosaro", true);
  defaults.setValue(kDomain, "mosaro.builtinOffAnchors", {kDell});
  defaults.setValue(kDomain, "mosaro.builtinDisplayId", 1);

  std::filesystem::create_directories(home.path() + "/run");
  // The XDG base directory specification asks for a runtime directory that its owner alone can
  // access.
  std::filesystem::permissions(home.path() + "/run", std::filesystem::perms::owner_all);
  testing::ChildProcess mosaro({MOSARO_BINARY},
                               {"HOME=" + home.path(), "QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + home.path() + "/run",
                                "DISPLAY=", "MOSARO_PLATFORM=sim", "MOSARO_SIM_DISPLAYS=" + path, "LANG=en_US.UTF-8"});
  // The unplugging must wait for this line. Done earlier, it could be met as a monitor already
  // missing at start, which is a different case with a different log line.
  ASSERT_TRUE(mosaro.waitForError("Mosaro: controller started", 30s)) << mosaro.errorOutput();
  EXPECT_FALSE(table->read().displays.at(0).lit) << "the panel stays dark while its monitor is there";

  table->change([](SimDisplayState& s) { s.displays.at(1).connected = false; });
  const std::string log = data + "/native.log";
  const auto lit = [&] {
    // The table and the preferences are separate stores, so one may change before the other; the
    // wait ends when the lamp, the flag and the anchors all agree.
    return table->read().displays.at(0).lit && defaults.boolValue(kDomain, "mosaro.builtinDisabledByMosaro") == false &&
           defaults.textList(kDomain, "mosaro.builtinOffAnchors") == std::vector<std::string>{};
  };
  // Waits on the program's output, looking again at least every 20 ms.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!lit() && std::chrono::steady_clock::now() < deadline) mosaro.waitForError("\x01never\x01", 20ms);
  EXPECT_TRUE(lit()) << "the panel is lit and the shared keys say so";
  EXPECT_NE(fileText(log).find("laptop screen on: its monitor is gone"), std::string::npos) << fileText(log);
  EXPECT_EQ(fileText(log).find("app error"), std::string::npos) << fileText(log);

  mosaro.signal(SIGTERM);
  // Status 0 shows that the program handled SIGTERM and ended by itself rather than being killed
  // by it.
  EXPECT_EQ(mosaro.wait(30s), 0) << mosaro.errorOutput();
}

}  // namespace
}  // namespace mosaro::platform::sim
