// The real program on Xvfb with openbox while the user types: three applications tiled with glides in a
// three-zone preset, keys typed into one of them all the while, then the tray panel and the editor opened
// and closed again. Every key must reach the window the user chose, no other window may take the focus,
// and the focus must come back to that window once the program's own window goes.
#include <X11/keysym.h>

#include <fstream>

#include "ProgramRoad.h"
#include "support/ChildProcess.h"

namespace mosaro::platform::x11 {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr auto typingBound = 20s;

class FocusRoad : public ProgramRoad {
 protected:
  // The key presses a test client heard since it was last asked, up to a round trip of its own.
  static int keysHeard(testing::Process& client) {
    client.send("sync");
    int keys = 0;
    for (auto line = client.readLine(bound); line && *line != "sync"; line = client.readLine(bound))
      if (line->starts_with("key ")) ++keys;
    return keys;
  }

  void type() {
    fakeKey(XK_a, true);
    fakeKey(XK_a, false);
  }

  // Runs the command script with a command, as a user's terminal or key binding does.
  void command(const std::string& word) {
    std::vector<std::string> env = server().env();
    env.push_back("HOME=" + home.path());
    env.push_back("XDG_RUNTIME_DIR=" + home.path());
    env.push_back("MOSARO_PLATFORM=");
    env.push_back("QT_QPA_PLATFORM=xcb");
    mosaro::testing::ChildProcess script({"/bin/sh", folder + "/mosaro", word}, env);
    ASSERT_EQ(script.wait(30s), 0) << script.errorOutput();
  }

  mosaro::testing::TempDir home;
  const std::string folder = dataFolder(home.path());
};

TEST_F(FocusRoad, KeysTypedWhileWindowsGlideIntoTheirZonesReachTheWindowTheUserChose) {
  json root = {{"type", "split"}, {"id", "root"}, {"weight", 1.0}, {"axis", "row"}};
  root["children"] = json::array(
      {zone("a", "org.example.Alpha"), zone("b", "org.example.Beta"), zone("c", "org.example.Gamma")});
  ASSERT_NO_FATAL_FAILURE(writeConfig(home.path(), json::array({preset("P", root)})));
  json config = readJson(folder + "/config.json");
  config["animate"] = true;
  std::ofstream(folder + "/config.json") << config.dump(2);

  auto alpha = startClient();
  auto beta = startClient();
  auto gamma = startClient();
  const xcb_window_t a = watched(*alpha, "gtk=org.example.Alpha\ttitle=alpha\tgeometry=300x200+40+60\tkeys=1");
  const xcb_window_t g = watched(*gamma, "gtk=org.example.Gamma\ttitle=gamma\tgeometry=300x200+900+500\tkeys=1");
  const xcb_window_t b = watched(*beta, "gtk=org.example.Beta\ttitle=beta\tgeometry=320x240+500+300\tkeys=1");
  ASSERT_NO_FATAL_FAILURE(focus(b));
  keysHeard(*alpha);
  keysHeard(*beta);
  keysHeard(*gamma);

  auto program = startProgram(home.path());
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->waitForError("Mosaro: controller started", 30s)) << program->errorOutput();
  const Box visible = shown().visible;
  const auto tiled = [&] {
    return within1(frameOf(a), column(visible, 3, 0)) && within1(frameOf(b), column(visible, 3, 1)) &&
           within1(frameOf(g), column(visible, 3, 2));
  };
  const auto glided = [&] { return fileText(folder + "/native.log").find(" glide: ") != std::string::npos; };

  // Typing on until the windows stand in their zones and the glide has ended.
  int typed = 0;
  bool kept = true;
  const auto deadline = std::chrono::steady_clock::now() + typingBound;
  while (!(tiled() && glided()) && std::chrono::steady_clock::now() < deadline) {
    type();
    ++typed;
    ASSERT_TRUE(x->syncWithWindowManager(bound));
    kept = kept && focused(b);
  }
  ASSERT_TRUE(tiled()) << describe(frameOf(a)) << " " << describe(frameOf(b)) << " " << describe(frameOf(g));
  ASSERT_TRUE(glided()) << fileText(folder + "/native.log");
  EXPECT_TRUE(kept) << "the focus left the window the user typed into";
  EXPECT_EQ(keysHeard(*beta), typed);
  EXPECT_EQ(keysHeard(*alpha), 0);
  EXPECT_EQ(keysHeard(*gamma), 0);

  // The tray panel takes the keys while it shows; Esc closes it and gives them back.
  ASSERT_TRUE(untilLogged(home.path(), "memory: ")) << "the command script is written";
  ASSERT_NO_FATAL_FAILURE(command("panel"));
  ASSERT_TRUE(eventually([&] { return !focused(b); })) << "the panel has the keys";
  fakeKey(XK_Escape, true);
  fakeKey(XK_Escape, false);
  EXPECT_TRUE(eventually([&] { return focused(b); })) << "back to the window that had them";

  // So does the editor once it goes.
  ASSERT_NO_FATAL_FAILURE(command("editor"));
  ASSERT_TRUE(eventually([&] { return !focused(b); })) << "the editor has the keys";
  ASSERT_NO_FATAL_FAILURE(command("hide"));
  EXPECT_TRUE(eventually([&] { return focused(b); })) << "back to the window that had them";
  type();
  ASSERT_TRUE(x->syncWithWindowManager(bound));
  EXPECT_EQ(keysHeard(*beta), 1);
  EXPECT_EQ(keysHeard(*alpha) + keysHeard(*gamma), 0);

  stop(*program, home.path());
}

}  // namespace
}  // namespace mosaro::platform::x11
