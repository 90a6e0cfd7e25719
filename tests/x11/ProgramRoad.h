#pragma once

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "EngineOnX11.h"
#include "platform/x11/FrameGeometry.h"

namespace mosaro::platform::x11 {

// The real program on the suite's server with a temporary home, its windows made by test clients, and
// the user's hand played through XTEST: the ground for the roads that edit a bound preset on the desktop.
class ProgramRoad : public EngineOnX11 {
 protected:
  static constexpr int kGap = 8;

  void SetUp() override;
  // Leaves no button or key down behind on the shared server.
  void TearDown() override;

  // The monitor the program arranges: its uuid, the key of its current desktop and its visible area.
  struct Shown {
    std::string uuid, desktop;
    Box visible;
  };
  Shown shown();

  static nlohmann::json zone(const std::string& id, const std::string& app);
  static nlohmann::json preset(const std::string& id, const nlohmann::json& root);
  // Writes config.json into `home`'s data folder with `presets`, the first bound to the shown desktop, and
  // marks the onboarding done.
  void writeConfig(const std::string& home, const nlohmann::json& presets);
  static std::string dataFolder(const std::string& home);
  // The file's JSON, or null when it is missing or not whole yet.
  static nlohmann::json readJson(const std::string& path);
  static std::string fileText(const std::string& path);
  // Checks `done` each time something in `folder` is written, until it holds or `timeout` passes.
  static bool untilWritten(const std::string& folder, const std::function<bool()>& done,
                           std::chrono::milliseconds timeout = bound);

  // Waits until the program's log in `home` holds `text`.
  static bool untilLogged(const std::string& home, const std::string& text, std::chrono::milliseconds timeout = bound);

  // A window of a test client whose changes of size and place wake eventually().
  xcb_window_t watched(testing::Process& client, const std::string& options);
  Box frameOf(xcb_window_t w);
  // `area` split into `count` equal columns with the presets' gap around and between them.
  static Box column(const Box& area, int count, int index);
  static bool within1(const Box& a, const Box& b);

  // Gives `w` the keyboard focus and waits until it has it.
  void focus(xcb_window_t w);
  bool focused(xcb_window_t w);
  // The pointer to (px, py), once the window manager has taken it there: openbox folds queued motion
  // into the first of it, even across a button press.
  void pointAt(int px, int py);
  // With the button down: moves the pointer by (dx, dy), past the window manager's drag threshold, and
  // waits until its move or resize of `w` has begun; `w` has the focus. openbox begins both by taking the keyboard,
  // which takes the focus from the window for the grab; until then it folds further motion into the first.
  // (px, py) is where the pointer ends, a pixel or a few further along when openbox needed more motion.
  void beginDrag(xcb_window_t w, int& px, int& py, int dx, int dy);
  // Where the pointer is, over which top-level window, and where `w` stands: for failure messages.
  std::string pointerReport(xcb_window_t w);

  // Runs a command-line tool (xdotool, xrandr) on the server and waits until it ends; with `check`, it
  // must succeed.
  void run(std::vector<std::string> argv, bool check = true);

  // Stops the program, which must end cleanly and have logged no error of the library.
  void stop(mosaro::testing::ChildProcess& program, const std::string& home);
};

}  // namespace mosaro::platform::x11
