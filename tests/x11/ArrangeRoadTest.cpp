// The real program arranges windows of other processes on Xvfb with openbox: a two-zone preset bound to
// the monitor's current desktop takes its applications' windows at start and when they open, a zone
// grows to a window that will not be narrower than its minimum, and a hundred windows opened at once all
// end in their zone (also under fluxbox).
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Engine/MosaroInterface.h"
#include "EngineOnX11.h"
#include "platform/x11/WindowFacts.h"

namespace mosaro::platform::x11 {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr double kGap = 8;

class ArrangeRoadTest : public EngineOnX11 {
 protected:
  void SetUp() override {
    EngineOnX11::SetUp();
    // Frame windows are children of the root: their moves wake eventually().
    x->selectEvents(x->root(), XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
  }

  static json take(char* text) {
    if (!text) return nullptr;
    json parsed = json::parse(text);
    mosaro_free(text);
    return parsed;
  }

  // config.json with the preset "P" (Alpha left, Beta right) bound to the monitor's current desktop. A
  // zone's stacked windows take the whole zone when `stackInside`.
  void writeConfig(const std::string& home, bool stackInside = false) {
    const json screen = take(mosaro_screens())[0];
    const std::string uuid = screen["uuid"];
    std::string desktop;
    for (const json& d : take(mosaro_desktops())) {
      if (d["current"] == true && d["display"] == uuid) desktop = d["key"];
    }
    ASSERT_FALSE(desktop.empty()) << "no current desktop of the monitor";
    const json& v = screen["visible"];
    visible = Box{int(v["x"].get<double>()), int(v["y"].get<double>()), int(v["w"].get<double>()), int(v["h"].get<double>())};
    const auto zone = [&](const char* id, const char* app) {
      json out{{"type", "zone"}, {"id", id}, {"weight", 1.0}, {"apps", json::array({app})}};
      if (stackInside) out["stackIn"] = true;
      return out;
    };
    json root = {{"type", "split"}, {"id", "root"}, {"axis", "row"}};
    root["children"] = json::array({zone("left", "org.example.Alpha"), zone("right", "org.example.Beta")});
    const json preset = {{"id", "P"}, {"name", "Road"}, {"gap", kGap}, {"collapseEmpty", false}, {"root", root}};
    json config = {{"layouts", json::array({preset})}};
    config["desktopSets"][desktop + "@" + uuid] = {{"set", "P"}, {"display", uuid}, {"index", 1}};
    const std::string folder = home + "/Library/Application Support/Mosaro";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/config.json") << config.dump(2);
  }

  Box frameOf(xcb_window_t w) { return readWindowFacts(*x, std::vector<xcb_window_t>{w}, Geometry)[0].frame(); }

  // A window of the test clients whose every change of size, place or frame wakes eventually(): the
  // window manager may resize the client after its frame.
  xcb_window_t watched(testing::Process& client, const std::string& options) {
    const xcb_window_t window = makeWindow(client, options);
    x->selectEvents(window, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
    return window;
  }

  static bool within1(const Box& a, const Box& b) {
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 && std::abs(a.w - b.w) <= 1 && std::abs(a.h - b.h) <= 1;
  }

  // The two zones when the left one is `leftWidth` wide (both by default equal).
  std::pair<Box, Box> zones(std::optional<int> leftWidth = std::nullopt) const {
    const int g = static_cast<int>(kGap);
    const int x0 = visible.x + g;
    const int inner = visible.w - 2 * g;
    const int left = leftWidth ? *leftWidth : (inner - g) / 2;
    const int top = visible.y + g;
    const int height = visible.h - 2 * g;
    return {Box{x0, top, left, height}, Box{x0 + left + g, top, inner - left - g, height}};
  }

  std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  Box visible;
};

TEST_F(ArrangeRoadTest, TheBoundPresetTakesItsWindowsAndAZoneGrowsToAWideWindow) {
  mosaro::testing::TempDir home;
  writeConfig(home.path());
  auto alpha = startClient();
  auto beta = startClient();
  const xcb_window_t a1 = watched(*alpha, "gtk=org.example.Alpha\ttitle=alpha\tgeometry=300x200+40+60");
  const xcb_window_t b1 = watched(*beta, "gtk=org.example.Beta\ttitle=beta\tgeometry=320x240+500+300");

  auto program = startProgram(home.path());
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->waitForError("Mosaro: controller started", 30s)) << program->errorOutput();

  // At start (its first sync comes 2 s after it started) both windows go into their zones.
  const auto evenly = zones();
  const Box left = evenly.first;
  const Box right = evenly.second;
  EXPECT_TRUE(eventually([&] { return within1(frameOf(a1), left) && within1(frameOf(b1), right); }, 20s))
      << "alpha " << frameOf(a1).x << "," << frameOf(a1).w << " beta " << frameOf(b1).x << "," << frameOf(b1).w;

  // A window opened later goes into its zone.
  beta->send("close\t" + std::to_string(b1));
  ASSERT_TRUE(beta->expect("closed ", bound));
  const xcb_window_t b2 = watched(*beta, "gtk=org.example.Beta\ttitle=later\tgeometry=200x200+700+500");
  EXPECT_TRUE(eventually([&] { return within1(frameOf(b2), right); }, 20s)) << frameOf(b2).x << "," << frameOf(b2).w;

  // A window that will not be narrower than its minimum grows its zone; its neighbour shrinks.
  const int wide = right.w + 150;
  beta->send("close\t" + std::to_string(b2));
  ASSERT_TRUE(beta->expect("closed ", bound));
  const xcb_window_t b3 = watched(*beta, "gtk=org.example.Beta\ttitle=wide\tmin=" + std::to_string(wide) + "x100");
  const auto tiled = [&] {
    const Box b = frameOf(b3);
    const auto [l, r] = zones(visible.w - 3 * static_cast<int>(kGap) - b.w);
    return b.w >= wide && within1(b, r) && within1(frameOf(a1), l);
  };
  EXPECT_TRUE(eventually(tiled, 20s)) << "alpha " << frameOf(a1).x << "+" << frameOf(a1).w << " beta " << frameOf(b3).x
                                      << "+" << frameOf(b3).w;

  // Then nothing moves: no frame changes for longer than the program's re-arranging and growth waits.
  const Box alphaNow = frameOf(a1);
  const Box betaNow = frameOf(b3);
  EXPECT_FALSE(eventually([&] { return !(frameOf(a1) == alphaNow) || !(frameOf(b3) == betaNow); }, 3s));

  program->signal(SIGTERM);
  EXPECT_EQ(program->wait(30s), 0) << program->errorOutput();
  const std::string log = fileText(home.path() + "/Library/Application Support/Mosaro/native.log");
  EXPECT_EQ(log.find("app error"), std::string::npos) << log;
}

// Many windows of one application opened at once, as a restored session opens them: the window manager
// is still taking some in while the program's first passes move them, yet every one ends in its zone.
TEST_F(ArrangeRoadTest, AHundredWindowsOpenedAtOnceAllEndInTheirZone) {
  constexpr int kWindows = 100;
  mosaro::testing::TempDir home;
  writeConfig(home.path(), true);
  auto program = startProgram(home.path());
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->waitForError("Mosaro: controller started", 30s)) << program->errorOutput();

  auto alpha = startClient();
  std::string commands;
  for (int i = 0; i < kWindows; ++i) {
    if (i > 0) commands += "\n";
    commands += "window\tgtk=org.example.Alpha\ttitle=w" + std::to_string(i) + "\tgeometry=300x200+" +
                std::to_string(40 + 13 * i) + "+" + std::to_string(60 + 7 * i);
  }
  alpha->send(commands);
  std::vector<xcb_window_t> opened;
  for (int i = 0; i < kWindows; ++i) {
    const auto id = alpha->expect("window ", 30s);
    ASSERT_TRUE(id) << "window " << i << " did not open";
    opened.push_back(static_cast<xcb_window_t>(std::stoul(*id)));
    x->selectEvents(opened.back(), XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
  }

  const Box left = zones().first;
  std::vector<xcb_window_t> out;
  const auto allIn = [&] {
    out.clear();
    const auto facts = readWindowFacts(*x, opened, Geometry);
    for (const WindowFacts& f : facts) {
      if (!f.exists || !within1(f.frame(), left)) out.push_back(f.id);
    }
    return out.empty();
  };
  EXPECT_TRUE(eventually(allIn, 60s)) << out.size() << " of " << kWindows << " windows left out, the first at "
                                      << frameOf(out.front()).x << "," << frameOf(out.front()).y;

  program->signal(SIGTERM);
  EXPECT_EQ(program->wait(30s), 0) << program->errorOutput();
  const std::string log = fileText(home.path() + "/Library/Application Support/Mosaro/native.log");
  EXPECT_EQ(log.find("app error"), std::string::npos) << log;
}

}  // namespace
}  // namespace mosaro::platform::x11
