// The real program on Xvfb with openbox through a user's ordinary session: two applications tiled in a
// two-zone preset with the seam's handle shown, a second window stacked into a zone with its switcher,
// the stacked window closed, a window minimized and restored, desktops switched back and forth, and a
// monitor added and taken away. The handles come and go at each step; the program must keep every window
// in its zone throughout and end cleanly, without a crash, an error of its library or (in the sanitizer
// build) a report of the sanitizers.
#include <X11/keysym.h>

#include "ProgramRoad.h"

namespace mosaro::platform::x11 {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr auto arranged = 20s;

class EverydayRoad : public ProgramRoad {
 protected:
  void TearDown() override {
    // The server is shared by this program's tests: no monitor of ours outlives the test.
    if (x) run({"xrandr", "--delmonitor", "SIDE"}, false);
    ProgramRoad::TearDown();
  }

  static bool inside(const Box& inner, const Box& outer) {
    return inner.x >= outer.x - 1 && inner.y >= outer.y - 1 && inner.right() <= outer.right() + 1 &&
           inner.bottom() <= outer.bottom() + 1 && !inner.empty();
  }

  std::optional<std::uint32_t> currentDesktop() {
    auto* r = xcb_get_property_reply(
        x->raw(), xcb_get_property(x->raw(), 0, x->root(), x->atom(Atom::_NET_CURRENT_DESKTOP), XCB_ATOM_CARDINAL, 0, 1),
        nullptr);
    std::optional<std::uint32_t> out;
    if (r && xcb_get_property_value_length(r) == 4) out = *static_cast<const std::uint32_t*>(xcb_get_property_value(r));
    std::free(r);
    return out;
  }

  bool minimized(xcb_window_t w) { return readWindowFacts(*x, std::vector<xcb_window_t>{w}, Kind)[0].minimized(); }

  // How many times the program logged that the preset's handles on this monitor became `count`.
  std::size_t handlesBecame(int count) {
    const std::string text = fileText(folder + "/native.log");
    const std::string suffix = ": " + std::to_string(count) + "\n";
    std::size_t found = 0;
    for (std::size_t at = text.find("overlays P@"); at != std::string::npos; at = text.find("overlays P@", at + 1)) {
      const std::size_t end = text.find('\n', at);
      if (end != std::string::npos && text.compare(end + 1 - suffix.size(), suffix.size(), suffix) == 0) ++found;
    }
    return found;
  }
  bool untilHandles(int count, std::size_t times) {
    return untilWritten(folder, [&] { return handlesBecame(count) >= times; }, arranged);
  }

  mosaro::testing::TempDir home;
  const std::string folder = dataFolder(home.path());
};

TEST_F(EverydayRoad, TilesStacksClosesMinimizesAndFollowsDesktopsAndMonitorsWithItsHandlesShown) {
  json root = {{"type", "split"}, {"id", "root"}, {"weight", 1.0}, {"axis", "row"}};
  root["children"] = json::array({zone("left", "org.example.Alpha"), zone("right", "org.example.Beta")});
  ASSERT_NO_FATAL_FAILURE(writeConfig(home.path(), json::array({preset("P", root)})));
  auto alpha = startClient();
  auto beta = startClient();
  const xcb_window_t a1 = watched(*alpha, "gtk=org.example.Alpha\ttitle=alpha\tgeometry=300x200+40+60");
  const xcb_window_t b1 = watched(*beta, "gtk=org.example.Beta\ttitle=beta\tgeometry=320x240+500+300");
  auto program = startProgram(home.path());
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->waitForError("Mosaro: controller started", 30s)) << program->errorOutput();
  const Box visible = shown().visible;
  const Box left = column(visible, 2, 0);
  const Box right = column(visible, 2, 1);
  const auto tiled = [&] { return within1(frameOf(a1), left) && within1(frameOf(b1), right); };
  const auto where = [&] { return "alpha " + describe(frameOf(a1)) + " beta " + describe(frameOf(b1)); };

  // Tiled, with the seam's handle.
  ASSERT_TRUE(eventually(tiled, arranged)) << where();
  ASSERT_TRUE(untilHandles(1, 1)) << fileText(folder + "/native.log");

  // A second window of Alpha joins its zone as a stack, and the stack's switcher comes beside the seam.
  const xcb_window_t a2 = watched(*alpha, "gtk=org.example.Alpha\ttitle=alpha two\tgeometry=280x220+700+100");
  EXPECT_TRUE(eventually([&] { return inside(frameOf(a1), left) && inside(frameOf(a2), left); }, arranged))
      << describe(frameOf(a1)) << " / " << describe(frameOf(a2));
  ASSERT_TRUE(untilHandles(2, 1)) << fileText(folder + "/native.log");

  // Closed again: the switcher goes and Alpha's first window fills the zone.
  alpha->send("close\t" + std::to_string(a2));
  ASSERT_TRUE(alpha->expect("closed ", bound));
  ASSERT_TRUE(untilHandles(1, 2)) << fileText(folder + "/native.log");
  EXPECT_TRUE(eventually(tiled, arranged)) << where() << "\n" << fileText(folder + "/native.log");

  // Beta minimized and restored: it comes back into its zone.
  run({"xdotool", "windowminimize", std::to_string(b1)});
  ASSERT_TRUE(eventually([&] { return minimized(b1); })) << "openbox minimized beta";
  // openbox gives the focus before it takes the hidden state away.
  ASSERT_NO_FATAL_FAILURE(focus(b1));
  EXPECT_TRUE(eventually([&] { return !minimized(b1); })) << "openbox restored beta";
  EXPECT_TRUE(eventually(tiled, arranged)) << where();

  // To the next desktop and back, twice; the handles leave with their desktop and come back with it.
  for (int round = 0; round < 2; ++round) {
    for (const std::uint32_t desktop : {1u, 0u}) {
      run({"xdotool", "set_desktop", std::to_string(desktop)});
      ASSERT_TRUE(eventually([&] { return currentDesktop() == desktop; })) << "on desktop " << desktop;
    }
  }
  EXPECT_TRUE(eventually(tiled, arranged)) << where();

  // A monitor over the right half comes and goes; then the preset has the whole screen again.
  run({"xrandr", "--setmonitor", "SIDE", "960/254x1080/286+960+0", "none"});
  const auto sideKnown = [&] {
    const json known = readJson(folder + "/config.json").value("knownDisplays", json::object());
    return std::any_of(known.begin(), known.end(), [](const json& d) { return d.value("name", "") == "SIDE"; });
  };
  ASSERT_TRUE(untilWritten(folder, sideKnown, arranged)) << "the program remembers the new monitor\n"
                                                         << fileText(folder + "/config.json");
  run({"xrandr", "--delmonitor", "SIDE"});
  EXPECT_TRUE(eventually(tiled, arranged)) << where();
  // A crash the watchdog mended by starting the program again is a failure all the same.
  ASSERT_TRUE(program->wait(0ms) == std::nullopt) << "the program runs throughout\n"
                                                  << fileText(folder + "/native.log") << program->errorOutput();

  stop(*program, home.path());
}

// A terminal that takes whole character cells beside two windows in a preset that gives an empty zone's
// room to its neighbours. openbox rounds the terminal's size down to its cells; each time the window on
// the right was minimized and restored, the terminal's zone narrowed to the cells it took and lost a
// column, as no step was learned from misses of more than half a cell.
TEST_F(EverydayRoad, ATerminalBesideAWindowMinimizedAndRestoredAgainAndAgainKeepsItsColumns) {
  json root = {{"type", "split"}, {"id", "root"}, {"weight", 1.0}, {"axis", "row"}};
  root["children"] = json::array(
      {zone("left", "org.example.Term"), zone("mid", "org.example.Beta"), zone("right", "org.example.Gamma")});
  json collapsing = preset("P", root);
  collapsing["collapseEmpty"] = true;
  ASSERT_NO_FATAL_FAILURE(writeConfig(home.path(), json::array({collapsing})));
  auto term = startClient();
  auto beta = startClient();
  auto gamma = startClient();
  const xcb_window_t t =
      watched(*term, "gtk=org.example.Term\ttitle=term\tinc=6x13\tbase=0x4\tmin=6x17\tgeometry=480x316+40+60");
  const xcb_window_t b = watched(*beta, "gtk=org.example.Beta\ttitle=beta\tgeometry=320x240+500+300");
  const xcb_window_t g = watched(*gamma, "gtk=org.example.Gamma\ttitle=gamma\tgeometry=320x240+900+300");
  auto program = startProgram(home.path());
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->waitForError("Mosaro: controller started", 30s)) << program->errorOutput();
  const Box visible = shown().visible;
  // The terminal fills its zone once the zone fits its cells: beta starts a gap right of it.
  const auto besideTerminal = [&](const Box& bf) { return std::abs(bf.x - frameOf(t).right() - kGap) <= 1; };
  // Three columns, the right one at the screen's edge.
  const auto threeColumns = [&] {
    const Box bf = frameOf(b), gf = frameOf(g);
    return besideTerminal(bf) && std::abs(gf.right() - column(visible, 3, 2).right()) <= 1 &&
           std::abs(gf.x - bf.right() - kGap) <= 1;
  };
  const auto where = [&] {
    return "term " + describe(frameOf(t)) + " beta " + describe(frameOf(b)) + " gamma " + describe(frameOf(g));
  };
  ASSERT_TRUE(eventually(threeColumns, arranged)) << where();

  std::vector<int> widths;
  for (int turn = 0; turn < 8; ++turn) {
    run({"xdotool", "windowminimize", std::to_string(g)});
    ASSERT_TRUE(eventually([&] { return minimized(g); })) << "openbox minimized gamma";
    ASSERT_TRUE(eventually(
        [&] {
          const Box bf = frameOf(b);
          return besideTerminal(bf) && std::abs(bf.right() - column(visible, 3, 2).right()) <= 1;
        },
        arranged))
        << "the terminal and beta take the room: " << where();
    ASSERT_NO_FATAL_FAILURE(focus(g));
    ASSERT_TRUE(eventually([&] { return !minimized(g); })) << "openbox restored gamma";
    ASSERT_TRUE(eventually(threeColumns, arranged)) << "turn " << turn << ": " << where();
    widths.push_back(frameOf(t).w);
  }
  EXPECT_GE(widths.back(), widths.front()) << "the terminal's width after each turn: "
                                           << ::testing::PrintToString(widths);
  stop(*program, home.path());
}

}  // namespace
}  // namespace mosaro::platform::x11
