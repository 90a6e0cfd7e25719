// The real program on Xvfb with openbox, on two monitors of which none is primary: every place the program
// counts from the first-listed monitor's corner, so taking that monitor away moves the origin while the
// windows stay put. Turning the presets off afterwards must put each window back where it was on its own
// monitor, and bring one whose monitor is gone onto the nearest one, not somewhere off the screens.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "Engine/MosaroInterface.h"
#include "ProgramRoad.h"
#include "platform/x11/Monitors.h"

namespace mosaro::platform::x11 {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr auto arranged = 20s;

class OriginRoad : public ProgramRoad {
 protected:
  void TearDown() override {
    // The server is shared by this program's tests: the output's own monitor comes back as it was.
    if (x) {
      for (const char* name : {"LEFT", "WORK"}) run({"xrandr", "--delmonitor", name}, false);
    }
    ProgramRoad::TearDown();
  }

  std::size_t screensOfOurEngine() {
    char* text = mosaro_screens();
    const std::size_t count = text ? json::parse(text).size() : 0;
    mosaro_free(text);
    return count;
  }

  std::size_t logged(const std::string& what) {
    const std::string text = fileText(folder + "/native.log");
    std::size_t found = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++found;
    return found;
  }

  std::vector<std::string> commandEnv() {
    std::vector<std::string> env = server().env();
    env.push_back("HOME=" + home.path());
    env.push_back("XDG_RUNTIME_DIR=" + home.path());
    env.push_back("MOSARO_PLATFORM=");
    env.push_back("QT_QPA_PLATFORM=xcb");
    return env;
  }

  static bool near(const Box& a, const Box& b) {
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 && std::abs(a.w - b.w) <= 1 && std::abs(a.h - b.h) <= 1;
  }

  mosaro::testing::TempDir home;
  const std::string folder = dataFolder(home.path());
};

TEST_F(OriginRoad, ClearPutsWindowsBackOnTheirMonitorsAfterTheFirstListedOneWent) {
  // LEFT first, then WORK (the output's own) right of it; neither primary.
  run({"xrandr", "--setmonitor", "LEFT", "960/254x1080/286+0+0", "none"});
  run({"xrandr", "--setmonitor", "WORK", "960/254x1080/286+960+0", "screen"});
  ASSERT_TRUE(eventually([&] {
    const auto monitors = readMonitors(*x);
    return monitors.size() == 2 && monitors[0].name == "LEFT" && !monitors[0].primary && !monitors[1].primary;
  }));
  ASSERT_TRUE(pump([&] { return screensOfOurEngine() == 2; }));

  json root = {{"type", "split"}, {"id", "root"}, {"weight", 1.0}, {"axis", "row"}};
  root["children"] = json::array({zone("left", "org.example.Alpha"), zone("right", "org.example.Beta")});
  ASSERT_NO_FATAL_FAILURE(writeConfig(home.path(), json::array({preset("P", root)})));
  auto alpha = startClient();
  auto beta = startClient();
  const xcb_window_t a = watched(*alpha, "gtk=org.example.Alpha\ttitle=alpha\tgeometry=300x200+1200+100");
  const xcb_window_t b = watched(*beta, "gtk=org.example.Beta\ttitle=beta\tgeometry=320x240+100+150");
  const Box aBefore = frameOf(a);  // on WORK
  const Box bBefore = frameOf(b);  // on LEFT
  ASSERT_GE(aBefore.x, 960);
  ASSERT_LT(bBefore.right(), 960);

  auto program = startProgram(home.path());
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->waitForError("Mosaro: controller started", 30s)) << program->errorOutput();
  const Box left = shown().visible;  // the preset's desktop is LEFT's
  const auto where = [&] { return "alpha " + describe(frameOf(a)) + " beta " + describe(frameOf(b)); };
  ASSERT_TRUE(eventually([&] { return within1(frameOf(a), column(left, 2, 0)) && within1(frameOf(b), column(left, 2, 1)); },
                         arranged))
      << where();
  // The command script is written at the end of the program's start.
  ASSERT_TRUE(untilLogged(home.path(), "memory: ")) << fileText(folder + "/native.log");

  // LEFT goes: WORK's corner is the origin now. The program has taken the change once its first pass
  // after it logs the desktops.
  const std::size_t passes = logged("desktops: ");
  run({"xrandr", "--delmonitor", "LEFT"});
  ASSERT_TRUE(untilWritten(folder, [&] { return logged("desktops: ") > passes; }, arranged))
      << fileText(folder + "/native.log");

  mosaro::testing::ChildProcess command({"/bin/sh", folder + "/mosaro", "clear"}, commandEnv());
  ASSERT_EQ(command.wait(30s), 0) << command.errorOutput();
  // Alpha back where it was on WORK; Beta, whose monitor is gone, on WORK's left edge at its height.
  const Box bOnWork{960, bBefore.y, bBefore.w, bBefore.h};
  EXPECT_TRUE(eventually([&] { return near(frameOf(a), aBefore) && near(frameOf(b), bOnWork); }, arranged))
      << where() << ", alpha was " << describe(aBefore) << "\n"
      << fileText(folder + "/native.log");

  stop(*program, home.path());
}

// Two presets that take the same application, one on each monitor. LEFT goes and comes back at once,
// listed after WORK now; meanwhile openbox pushes LEFT's windows onto WORK. Each window must go back to
// its own preset, and neither preset may be arranged and stored with the other's windows.
TEST_F(OriginRoad, AMonitorGoneForAMomentLeavesEachPresetItsOwnWindows) {
  run({"xrandr", "--setmonitor", "LEFT", "960/254x1080/286+0+0", "none"});
  run({"xrandr", "--setmonitor", "WORK", "960/254x1080/286+960+0", "screen"});
  ASSERT_TRUE(eventually([&] { return readMonitors(*x).size() == 2; }));
  ASSERT_TRUE(pump([&] { return screensOfOurEngine() == 2; }));
  char* screensText = mosaro_screens();
  const json screens = json::parse(screensText);
  mosaro_free(screensText);
  char* desktopsText = mosaro_desktops();
  const json desktops = json::parse(desktopsText);
  mosaro_free(desktopsText);
  const auto bind = [&](json& config, const json& screen, const std::string& set) {
    for (const json& d : desktops) {
      if (d["current"] == true && d["display"] == screen["uuid"]) {
        config["desktopSets"][d["key"].get<std::string>() + "@" + screen["uuid"].get<std::string>()] = {
            {"set", set}, {"display", screen["uuid"]}, {"index", 1}};
      }
    }
  };
  const std::string app = "org.example.Term";
  json two = {{"type", "split"}, {"id", "two"}, {"weight", 1.0}, {"axis", "row"}};
  two["children"] = json::array({zone("a", app), zone("b", app)});
  json three = {{"type", "split"}, {"id", "three"}, {"weight", 1.0}, {"axis", "column"}};
  three["children"] = json::array({zone("c", app), zone("d", app), zone("e", app)});
  json config = {{"layouts", json::array({preset("Two", two), preset("Three", three)})}};
  bind(config, screens[0], "Two");    // LEFT
  bind(config, screens[1], "Three");  // WORK
  ASSERT_EQ(config["desktopSets"].size(), 2u) << desktops.dump();
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/config.json") << config.dump(2);
  std::ofstream(folder + "/account.json") << R"({"onboarding":"done"})";

  std::vector<std::unique_ptr<mosaro::testing::Process>> clients;
  std::vector<xcb_window_t> windows;
  const char* places[] = {"+100+100", "+400+100", "+1000+100", "+1100+300", "+1200+500"};
  for (const char* place : places) {
    clients.push_back(startClient());
    windows.push_back(watched(*clients.back(), "gtk=" + app + "\ttitle=term\tgeometry=300x200" + place));
  }
  auto program = startProgram(home.path());
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->waitForError("Mosaro: controller started", 30s)) << program->errorOutput();
  const auto onLeft = [&](xcb_window_t w) { return frameOf(w).right() <= 960; };
  const auto where = [&] {
    std::string out;
    for (const xcb_window_t w : windows) out += describe(frameOf(w)) + " ";
    return out;
  };
  const json& v = screens[0]["visible"];
  const Box left{int(v["x"].get<double>()), int(v["y"].get<double>()), int(v["w"].get<double>()), int(v["h"].get<double>())};
  const auto atHome = [&] {
    return within1(frameOf(windows[0]), column(left, 2, 0)) && within1(frameOf(windows[1]), column(left, 2, 1)) &&
           !onLeft(windows[2]) && !onLeft(windows[3]) && !onLeft(windows[4]);
  };
  ASSERT_TRUE(eventually(atHome, arranged)) << where();
  ASSERT_TRUE(untilLogged(home.path(), "memory: ")) << fileText(folder + "/native.log");
  const json weights = readJson(folder + "/config.json")["layouts"];

  run({"xrandr", "--delmonitor", "LEFT"});
  ASSERT_TRUE(eventually([&] { return !onLeft(windows[0]) && !onLeft(windows[1]); }, arranged))
      << "openbox pushes LEFT's windows onto WORK: " << where();
  run({"xrandr", "--setmonitor", "LEFT", "960/254x1080/286+0+0", "none"});
  EXPECT_TRUE(eventually(atHome, arranged)) << where() << "\n" << fileText(folder + "/native.log");
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(readJson(folder + "/config.json")["layouts"][i]["root"], weights[i]["root"]) << "preset " << i;
  }
  stop(*program, home.path());
}

}  // namespace
}  // namespace mosaro::platform::x11
