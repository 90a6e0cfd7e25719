#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "DesktopWorld.h"
#include "controller/MosaroController.h"
#include "loop/ManualLoop.h"
#include "native/Engine.h"
#include "store/ConfigStore.h"
#include "support/ChildProcess.h"

namespace mosaro {

inline void PrintTo(const Bounds& bounds, std::ostream* out) { *out << bounds.toString(); }

}  // namespace mosaro

namespace mosaro::testing {

using namespace std::chrono_literals;

// The controller over the fake host's desktop world, on a virtual clock, with a data folder in a
// temporary home. Every step (settle, advance, start) runs the loop and then checks what must always
// hold: no batch of moves names a window twice, active presets are unique and exist, written files hold
// no stray null, config.json holds no preset never kept, every toast handler belongs to a shown toast,
// every host buffer was released, and the checks later parts add.
class Scenario {
 public:
  // One invariant: its failure text, or none when it holds.
  using Check = std::function<std::optional<std::string>()>;

  Scenario();
  ~Scenario();
  Scenario(const Scenario&) = delete;
  Scenario& operator=(const Scenario&) = delete;

  ManualLoop loop;
  DesktopWorld world{loop};
  TempDir home;
  std::string folder;  // the data folder inside the temporary home
  std::unique_ptr<ConfigStore> store;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<MosaroController> controller;
  MosaroController& c() { return *controller; }

  // A small world: one 1440 x 900 main screen "S1" with two desktops, the first current.
  void oneScreen();
  // A wider one: "S1" as above and, right of it, a 1920 x 1080 monitor "S2" (display 2) with two desktops
  // of its own, the first current.
  void twoScreens();
  // A screen of the world.
  static ScreenInfo screen(std::int64_t id, const std::string& uuid, const Bounds& frame, bool main = false,
                           bool builtin = false);
  // A window of `bundle` (its application is running as pid) with that frame.
  WindowInfo window(std::int64_t pid, std::int64_t wid, const std::string& bundle, const Bounds& frame) const;

  // The stored form of a preset whose zones (side by side) hold these applications.
  static Json preset(const std::string& id, const std::string& name, const std::vector<std::vector<std::string>>& zones,
                     Json extra = Json::object());
  // The same with no gap and empty zones kept, so that zones are easy to reckon.
  static Json flat(const std::string& id, const std::string& name, const std::vector<std::vector<std::string>>& zones);
  // The stored form of a desktop binding; `set` null binds no preset.
  static Json binding(const Json& set, const std::string& display, int index);
  // config.json with these presets and further members.
  static std::string configText(const std::vector<Json>& presets, Json extra = Json::object());

  // --- the data folder ---
  void writeFile(const std::string& name, const std::string& text);
  std::optional<std::string> readFile(const std::string& name) const;
  // The file as JSON; null when missing or not JSON.
  Json readJson(const std::string& name) const;
  // How many times the file was written (or removed) since the scenario began.
  int writes(const std::string& name) const;

  // --- steps ---
  // Starts the controller and runs until its start-up completed.
  void start();
  // Runs what is due now.
  void settle();
  void advance(Duration span);
  // Raises an event as the host does, then settles.
  void raise(const Json& event);

  // Lines the library logged; those that begin with `prefix`.
  std::vector<std::string> logLines(const std::string& prefix = "") const;
  void addCheck(std::string name, Check check);
  // Runs every invariant now; `step` names the step in failures.
  void check(const std::string& step);

 private:
  class CountingRunner;
  void countWrites();
  // Notes the files' marks; counts a changed one as a write when `count`.
  void markFiles(bool count);

  struct FileMark {
    bool exists = false;
    ino_t inode = 0;
    long long modified = 0;
    long long size = 0;
    bool operator==(const FileMark&) const = default;
  };
  std::map<std::string, FileMark> marks_;
  std::map<std::string, int> writes_;
  std::vector<std::pair<std::string, Check>> checks_;
  std::size_t batchesChecked_ = 0;
};

}  // namespace mosaro::testing
