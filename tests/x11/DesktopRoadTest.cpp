// The real program follows desktops and monitors on Xvfb with openbox: a switch of EWMH desktops
// arranges the new desktop's windows into the preset bound to it and leaves the other desktop's alone,
// and a monitor that appears is remembered and, once the screens have settled, gets its bound preset.
#include <signal.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Engine/MosaroInterface.h"
#include "EngineOnX11.h"
#include "platform/x11/Monitors.h"
#include "platform/x11/WindowFacts.h"

namespace mosaro::platform::x11 {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The same number goes into the presets as their gap and into column() for the expected frames, so
// what the program is told and what the tests await cannot drift apart.
constexpr int kGap = 8;

// The tests share one pattern: write a config into a temporary home, open client windows, start
// the program, then change desktops or monitors with command line tools and poll the frames with
// eventually(). The helpers build the config, read window state from the X server and compute the
// frames to expect.
class DesktopRoadTest : public EngineOnX11 {
 protected:
  void SetUp() override {
    EngineOnX11::SetUp();
    // Frame windows are children of the root: their moves wake eventually().
    x->selectEvents(x->root(), XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
  }

  // Takes over a string returned by the engine's C interface: it is parsed into a value of its own
  // and then given back with mosaro_free, so a caller must not use the pointer again. Null becomes
  // a JSON null.
  static json take(char* text) {
    if (!text) return nullptr;
    json parsed = json::parse(text);
    mosaro_free(text);
    return parsed;
  }

  static json zone(const std::string& id, const std::string& app) {
    return {{"type", "zone"}, {"id", id}, {"weight", 1.0}, {"apps", json::array({app})}};
  }

  // The id doubles as the name, so the "set" value of a desktop binding finds the preset by the
  // same text.
  static json preset(const std::string& id, const json& root) {
    return {{"id", id}, {"name", id}, {"gap", kGap}, {"collapseEmpty", false}, {"root", root}};
  }

  // Has to run before startProgram(), which is given the same home folder.
  void writeConfig(const std::string& home, const json& config) {
    const std::string folder = home + "/Library/Application Support/Mosaro";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/config.json") << config.dump(2);
  }

  // Parsing is told not to throw, and a missing, empty or half-written file becomes a JSON null.
  // Indexing that null just finds nothing, so a poll can read the config while the program is
  // still writing it and simply try again.
  static json readJson(const std::string& path) {
    std::ifstream in(path);
    const json parsed = json::parse(in, nullptr, false);
    return parsed.is_discarded() ? json() : parsed;
  }

  static std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // Asks the server afresh at each call and reads the geometry facts alone, so it can be polled.
  // The box is the outer frame, which is what the presets place.
  Box frameOf(xcb_window_t w) { return readWindowFacts(*x, std::vector<xcb_window_t>{w}, Geometry)[0].frame(); }
  // The result is empty if the window has no desktop recorded, and an empty optional never equals
  // a number, so waiting conditions stay false until the property is there.
  std::optional<std::uint32_t> desktopOf(xcb_window_t w) {
    return readWindowFacts(*x, std::vector<xcb_window_t>{w}, Kind)[0].desktop;
  }

  // The root's selection reports frames, not property changes on the client windows. Selecting
  // events on the window itself lets a change of its desktop wake eventually() too.
  xcb_window_t watched(testing::Process& client, const std::string& options) {
    const xcb_window_t window = makeWindow(client, options);
    x->selectEvents(window, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
    return window;
  }

  // Waits for the tool to exit, so its request has been sent before the test goes on; the effect
  // may still lag, which is why callers poll afterwards. At least two arguments are needed,
  // because the failure message prints the second.
  void run(std::vector<std::string> args) {
    const std::string name = args.front();
    args.front() = testing::findProgram(name);
    EXPECT_EQ(server().start(args)->wait(10s), 0) << name << " " << args[1];
  }

  // One pixel of slack per field absorbs the rounding that comes from dividing a width into
  // columns.
  static bool within1(const Box& a, const Box& b) {
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 && std::abs(a.w - b.w) <= 1 && std::abs(a.h - b.h) <= 1;
  }
  static std::string text(const Box& b) {
    return std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.w) + "x" + std::to_string(b.h);
  }

  // `area` split into `count` equal columns, with the presets' gap around and between them.
  static Box column(const Box& area, int count, int index) {
    // For a 1920x1080 area at the origin, inner is 1904. Two columns are (1904 - 8) / 2 = 948 wide
    // and start at 8 and 964, so the second ends at 1912, one gap from the edge. Integer division
    // may drop a remainder, which within1() tolerates.
    const int inner = area.w - 2 * kGap;
    const int width = (inner - (count - 1) * kGap) / count;
    return Box{area.x + kGap + index * (width + kGap), area.y + kGap, width, area.h - 2 * kGap};
  }

  // The log is read after the program has exited, so messages written during shutdown are
  // included. SIGTERM must lead to an orderly exit with status 0 within the time limit.
  void stop(mosaro::testing::ChildProcess& program, const std::string& home) {
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(30s), 0) << program.errorOutput();
    const std::string log = fileText(home + "/Library/Application Support/Mosaro/native.log");
    EXPECT_EQ(log.find("app error"), std::string::npos) << log;
  }
};

TEST_F(DesktopRoadTest, ASwitchArrangesTheNewDesktopIntoItsPresetAndLeavesTheOtherDesktopAlone) {
  const json screen = take(mosaro_screens())[0];
  const std::string uuid = screen["uuid"];
  const json& v = screen["visible"];
  const Box visible{int(v["x"].get<double>()), int(v["y"].get<double>()), int(v["w"].get<double>()),
                    int(v["h"].get<double>())};
  std::vector<std::string> keys;
  // Desktops are listed for all displays; those of this screen are kept in their order, so keys[0]
  // and keys[1] stand for the desktops that xdotool numbers 0 and 1.
  for (const json& d : take(mosaro_desktops())) {
    if (d["display"] == uuid) keys.push_back(d["key"]);
  }
  ASSERT_GE(keys.size(), 2u);

  // "One" takes Alpha on the first desktop; "Two" takes Alpha and Beta side by side on the second.
  json two = {{"type", "split"}, {"id", "two"}, {"axis", "row"}};
  two["children"] = json::array({zone("left", "org.example.Alpha"), zone("right", "org.example.Beta")});
  json config = {{"layouts", json::array({preset("One", zone("all", "org.example.Alpha")), preset("Two", two)})}};
  // A binding is stored under the desktop's key, an @ and the display's uuid. Its index counts
  // from 1, whereas xdotool counts desktops from 0.
  config["desktopSets"][keys[0] + "@" + uuid] = {{"set", "One"}, {"display", uuid}, {"index", 1}};
  config["desktopSets"][keys[1] + "@" + uuid] = {{"set", "Two"}, {"display", uuid}, {"index", 2}};
  mosaro::testing::TempDir home;
  writeConfig(home.path(), config);

  auto alpha = startClient();
  auto beta = startClient();
  const xcb_window_t first = watched(*alpha, "gtk=org.example.Alpha\ttitle=first\tgeometry=300x200+40+60");
  const xcb_window_t second = watched(*alpha, "gtk=org.example.Alpha\ttitle=second\tgeometry=320x240+500+300");
  const xcb_window_t other = watched(*beta, "gtk=org.example.Beta\ttitle=other\tgeometry=260x220+900+400");
  // The windows for the second desktop are moved before the program starts, so at its start just
  // the first window is on the desktop being shown.
  for (const xcb_window_t w : {second, other}) run({"xdotool", "set_desktop_for_window", std::to_string(w), "1"});
  ASSERT_TRUE(eventually([&] { return desktopOf(second) == 1u && desktopOf(other) == 1u; }));

  auto program = startProgram(home.path());
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->waitForError("Mosaro: controller started", 30s)) << program->errorOutput();
  const Box whole = column(visible, 1, 0);
  EXPECT_TRUE(eventually([&] { return within1(frameOf(first), whole); }, 20s)) << text(frameOf(first));
  // Checked after the first window has arrived, so the arrangement has demonstrably run; before
  // that, an unmoved window would prove nothing.
  EXPECT_FALSE(within1(frameOf(second), whole)) << "a window of the desktop not shown stays where it is";

  run({"xdotool", "set_desktop", "1"});
  const Box left = column(visible, 2, 0);
  const Box right = column(visible, 2, 1);
  EXPECT_TRUE(eventually([&] { return within1(frameOf(second), left) && within1(frameOf(other), right); }, 20s))
      << text(frameOf(second)) << " / " << text(frameOf(other));
  EXPECT_TRUE(within1(frameOf(first), whole)) << "the first desktop's window is left alone: " << text(frameOf(first));

  // Back on the first desktop nothing needs to move.
  const Box secondNow = frameOf(second);
  run({"xdotool", "set_desktop", "0"});
  // The condition describes a change, and the expectation is that it stays false for the full two
  // seconds. A passing run therefore takes that long. The second window is compared exactly, since
  // it must not move at all.
  EXPECT_FALSE(eventually([&] { return !within1(frameOf(first), whole) || !(frameOf(second) == secondNow); }, 2s))
      << text(frameOf(first)) << " / " << text(frameOf(second)) << ", before the switch " << text(secondNow)
      << fileText(home.path() + "/Library/Application Support/Mosaro/native.log");
  stop(*program, home.path());
}

TEST_F(DesktopRoadTest, ShowingTheDesktopMovesNothingAndTheWindowsComeBackAsTheyWere) {
  const json screen = take(mosaro_screens())[0];
  const std::string uuid = screen["uuid"];
  const json& v = screen["visible"];
  const Box visible{int(v["x"].get<double>()), int(v["y"].get<double>()), int(v["w"].get<double>()),
                    int(v["h"].get<double>())};
  std::vector<std::string> keys;
  for (const json& d : take(mosaro_desktops())) {
    if (d["display"] == uuid) keys.push_back(d["key"]);
  }
  ASSERT_GE(keys.size(), 2u);
  json two = {{"type", "split"}, {"id", "two"}, {"axis", "row"}};
  two["children"] = json::array({zone("left", "org.example.Alpha"), zone("right", "org.example.Beta")});
  json config = {{"layouts", json::array({preset("Two", two), preset("Full", zone("all", "org.example.Beta"))})}};
  config["desktopSets"][keys[0] + "@" + uuid] = {{"set", "Two"}, {"display", uuid}, {"index", 1}};
  config["desktopSets"][keys[1] + "@" + uuid] = {{"set", "Full"}, {"display", uuid}, {"index", 2}};
  mosaro::testing::TempDir home;
  writeConfig(home.path(), config);

  auto alpha = startClient();
  auto beta = startClient();
  const xcb_window_t left = watched(*alpha, "gtk=org.example.Alpha\ttitle=left\tgeometry=300x200+40+60");
  const xcb_window_t right = watched(*beta, "gtk=org.example.Beta\ttitle=right\tgeometry=260x220+900+400");
  auto program = startProgram(home.path());
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->waitForError("Mosaro: controller started", 30s)) << program->errorOutput();
  ASSERT_TRUE(eventually([&] {
    return within1(frameOf(left), column(visible, 2, 0)) && within1(frameOf(right), column(visible, 2, 1));
  }, 20s)) << text(frameOf(left)) << " / " << text(frameOf(right));
  // On every desktop, the right window would fill the second desktop's screen if it were arranged there.
  run({"xdotool", "set_desktop_for_window", std::to_string(right), "-1"});
  // The -1 given to xdotool is stored as the unsigned value 0xFFFFFFFF, which EWMH uses for a
  // window on every desktop.
  ASSERT_TRUE(eventually([&] { return desktopOf(right) == 0xFFFFFFFFu; }));
  const Box leftBefore = frameOf(left), rightBefore = frameOf(right);

  // The 20 is the length of the atom's name, as xcb takes no terminated string. The reply is
  // allocated by xcb and belongs to the caller, hence the free.
  auto* reply = xcb_intern_atom_reply(x->raw(), xcb_intern_atom(x->raw(), 0, 20, "_NET_SHOWING_DESKTOP"), nullptr);
  ASSERT_TRUE(reply);
  const xcb_atom_t showing = reply->atom;
  std::free(reply);
  // Viewable means the window and all its ancestors are mapped, so a hidden frame makes its client
  // count as hidden too. A window that gives no reply counts as not mapped.
  const auto mapped = [&](xcb_window_t w) {
    auto* a = xcb_get_window_attributes_reply(x->raw(), xcb_get_window_attributes(x->raw(), w), nullptr);
    const bool yes = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return yes;
  };
  // The first data value asks the window manager to show the desktop, and 0 further down ends
  // that. xcb buffers requests, so without the flush the message could wait while the test polls.
  x->sendToRoot(x->root(), showing, {1, 0, 0, 0, 0});
  x->flush();
  ASSERT_TRUE(eventually([&] { return !mapped(left) && !mapped(right); })) << "openbox hides the windows";
  // To the second desktop and back while the desktop is shown: nothing is arranged among windows
  // nobody sees.
  run({"xdotool", "set_desktop", "1"});
  EXPECT_FALSE(eventually([&] { return !(frameOf(left) == leftBefore) || !(frameOf(right) == rightBefore); }, 2s))
      << text(frameOf(left)) << " / " << text(frameOf(right));
  run({"xdotool", "set_desktop", "0"});

  x->sendToRoot(x->root(), showing, {0, 0, 0, 0, 0});
  x->flush();
  ASSERT_TRUE(eventually([&] { return mapped(left) && mapped(right); })) << "the windows come back";
  // Frames are compared exactly here, without the one pixel slack, because nothing may have been
  // arranged in between.
  EXPECT_TRUE(frameOf(left) == leftBefore) << text(frameOf(left)) << ", was " << text(leftBefore);
  EXPECT_TRUE(frameOf(right) == rightBefore) << text(frameOf(right)) << ", was " << text(rightBefore);
  stop(*program, home.path());
}

TEST_F(DesktopRoadTest, AMonitorThatAppearsIsRememberedAndGetsItsPresetOnceTheScreensSettle) {
  // Declared before the clients and the program, so it is destroyed after them and also when an
  // assertion leaves the test early. The monitors are then removed for the next test; the exit
  // status is ignored, because one of them may never have been made.
  struct Restore {
    DesktopRoadTest& test;
    ~Restore() {
      for (const char* name : {"LEFT", "WORK"})
        test.server().start({testing::findProgram("xrandr"), "--delmonitor", name})->wait(10s);
    }
  } restore{*this};
  const std::string left = uuidText("LEFT");
  json config = {{"layouts", json::array({preset("Side", zone("all", "org.example.Gamma"))})}};
  // The preset is bound to a display that does not exist yet. This works because its identifier
  // can be worked out from the monitor's name beforehand.
  config["desktopSets"][left + "/desktop-1@" + left] = {{"set", "Side"}, {"display", left}, {"index", 1}};
  mosaro::testing::TempDir home;
  writeConfig(home.path(), config);
  const std::string configPath = home.path() + "/Library/Application Support/Mosaro/config.json";

  auto gamma = startClient();
  const xcb_window_t w = watched(*gamma, "gtk=org.example.Gamma\ttitle=gamma\tgeometry=300x200+100+100");
  auto program = startProgram(home.path());
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->waitForError("Mosaro: controller started", 30s)) << program->errorOutput();
  const Box before = frameOf(w);

  // The screen's output becomes the right half; the left half is a monitor of its own.
  run({"xrandr", "--setmonitor", "LEFT", "960/254x1080/286+0+0", "none"});
  // The geometry gives pixels and millimetres for both directions, then the offset, so this half
  // starts at x 960. The star makes it the primary monitor, and it takes over the real output,
  // while LEFT was made with none.
  run({"xrandr", "--setmonitor", "*WORK", "960/254x1080/286+960+0", "screen"});
  // LEFT covers 960x1080 from the origin, so one zone inside a gap of 8 is 944x1064 at 8,8.
  const Box zoneOnLeft{kGap, kGap, 960 - 2 * kGap, 1080 - 2 * kGap};
  EXPECT_TRUE(eventually([&] { return within1(frameOf(w), zoneOnLeft); }, 20s))
      << text(frameOf(w)) << ", was " << text(before);
  // Polled separately from the window's frame, since the config file may be written at another
  // moment than the window is moved.
  EXPECT_TRUE(eventually([&] { return readJson(configPath)["knownDisplays"].contains(left); }, 5s))
      << fileText(configPath);
  const json remembered = readJson(configPath)["knownDisplays"][left];
  EXPECT_EQ(remembered["name"], "LEFT");
  EXPECT_EQ(remembered["w"], 960.0);
  stop(*program, home.path());
}

}  // namespace
}  // namespace mosaro::platform::x11
