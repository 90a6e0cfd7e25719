/*
 * Runs the real controller, engine and store against a fake host, a temporary home folder and a
 * loop whose clock the test moves by hand. A test sets up screens and files, calls start(), then
 * drives the run with raise(), settle() and advance(). Each of these drains the loop and ends in
 * check(), which tests rules that must hold after any step, so a scenario guards them without
 * asking. Store jobs run as tasks of the same loop, and the watched files are compared after each
 * job to count writes.
 */
#include "Scenario.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "store/DataFolder.h"
#include "store/JobRunner.h"

namespace mosaro::testing {
namespace {

namespace fs = std::filesystem;

// Both the write counts and the scan for stray nulls cover just these names; writes() gives 0 for
// another file.
const char* const kWatchedFiles[] = {"config.json", "drafts.json", "state.json", "usage.json"};

// Where a null may stand in each file, as paths with "*" for any member name.
const std::map<std::string, std::vector<std::vector<std::string>>>& allowedNulls() {
  static const std::map<std::string, std::vector<std::vector<std::string>>> paths = {
      {"config.json", {{"desktopSets", "*", "set"}, {"hotkeys", "*"}}},
      {"state.json", {{"desktops", "*"}}},
  };
  return paths;
}

// Lengths must agree, so "*" stands for exactly one part: {"hotkeys", "*"} matches hotkeys.x but
// neither hotkeys itself nor hotkeys.x.y.
bool matches(const std::vector<std::string>& pattern, const std::vector<std::string>& path) {
  if (pattern.size() != path.size()) return false;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (pattern[i] != "*" && pattern[i] != path[i]) return false;
  }
  return true;
}

// Walks the value depth first with one shared path: a part is pushed before each descent and
// popped after it, so the path is unchanged on return. Array positions become parts too, giving
// messages such as "config.json.layouts.0.name is null".
void findStrayNumbers(const Json& value, std::vector<std::string>& path, const std::string& file,
                      std::vector<std::string>& found) {
  const auto where = [&] {
    std::string text = file;
    for (const std::string& part : path) text += "." + part;
    return text;
  };
  // The JSON library writes a number that is not finite as null, so in a file read back a bad
  // number shows up here.
  if (value.is_null()) {
    const auto& allowed = allowedNulls();
    const auto patterns = allowed.find(file);
    // A file without an entry, such as usage.json, may hold no null at all.
    const bool ok = patterns != allowed.end() &&
                    std::any_of(patterns->second.begin(), patterns->second.end(),
                                [&](const auto& pattern) { return matches(pattern, path); });
    if (!ok) found.push_back(where() + " is null");
  } else if (value.is_number_float() && !std::isfinite(value.get<double>())) {
    found.push_back(where() + " is not finite");
  } else if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      path.push_back(key);
      findStrayNumbers(member, path, file, found);
      path.pop_back();
    }
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      path.push_back(std::to_string(i));
      findStrayNumbers(value[i], path, file, found);
      path.pop_back();
    }
  }
}

}  // namespace

// Runs store jobs as tasks of the loop and counts the files each one changed.
class Scenario::CountingRunner final : public JobRunner {
 public:
  CountingRunner(Scenario& scenario) : scenario_(scenario) {}
  void run(Task job) override {
    // Posting instead of running at once keeps a job pending until the loop is drained, so a test
    // can look at the moment between. Counting right after each job keeps two jobs that write the
    // same file from merging into one write. The task holds this runner by pointer, so the runner
    // must live until the task has run.
    scenario_.loop.post([this, job = std::move(job)] {
      job();
      scenario_.countWrites();
    });
  }

 private:
  Scenario& scenario_;
};

Scenario::Scenario() : folder(home.path() + "/Library/Application Support/Mosaro") {
  // The fake host is shared by the whole process; it is reset and given this scenario's world
  // before anything that talks to it is built.
  FakeHost& host = FakeHost::get();
  host.reset();
  host.setWorld(&world);
  ::setenv("HOME", home.path().c_str(), 1);
  store = std::make_unique<ConfigStore>(DataFolder(folder), loop, std::make_unique<CountingRunner>(*this),
                                        std::make_unique<CountingRunner>(*this));
  engine = std::make_unique<Engine>(loop);
  controller = std::make_unique<MosaroController>(*engine, *store, loop);
  countWrites();
  // The checks reach the controller through the member, so they keep working when a test puts
  // another controller in its place; it must not be null when a step ends.
  addCheck("desktop questions are on screen", [this]() -> std::optional<std::string> {
    for (const std::string& key : controller->askedDesktops) {
      if (!world.shownToasts.contains("desktop-" + key)) return "the question for " + key + " is not shown";
    }
    return std::nullopt;
  });
  addCheck("no divider drag outlives its end", [this]() -> std::optional<std::string> {
    if (controller->drag && !world.gripHeld) return "a drag runs while no handle is held";
    if (controller->afterLive) {
      const auto ends = world.callsOf("mosaro_live_end");
      if (ends.empty()) return "a drag's finish waits, but the host was never asked to end live frames";
      // Measured from the latest request to end live frames. A wait of exactly kLiveDoneWait still
      // passes.
      const Duration waited = world.elapsed() - ends.back().at;
      if (waited > MosaroController::kLiveDoneWait) return "a drag's finish still waits after its liveDone was due";
    }
    return std::nullopt;
  });
  addCheck("questions and mode toasts of connected displays only", [this]() -> std::optional<std::string> {
    // Compares with the controller's own screen list, not the world's, so it tests that the
    // controller's records agree with each other.
    const auto connected = [&](const std::string& uuid) {
      return std::any_of(controller->screens.begin(), controller->screens.end(),
                         [&](const ScreenInfo& screen) { return screen.uuid == uuid; });
    };
    for (const std::string& uuid : controller->modeToasts) {
      if (!connected(uuid)) return "a mode toast is kept for " + uuid + ", which is gone";
    }
    for (const std::string& uuid : controller->askedDisplays) {
      if (!connected(uuid)) return "a monitor question is kept for " + uuid + ", which is gone";
    }
    return std::nullopt;
  });
}

// The order matters. The controller goes first because it refers to the engine and the store; the
// loop is drained while the store still owns the runners that queued jobs point to; the buffer
// counts are read last, when nothing is left that could still release one.
Scenario::~Scenario() {
  controller.reset();
  engine.reset();
  loop.runPending();
  store.reset();
  FakeHost& host = FakeHost::get();
  EXPECT_EQ(host.liveBuffers(), 0u) << "host buffers never released";
  EXPECT_EQ(host.strayFrees(), 0u) << "frees of buffers the host never gave";
  host.reset();
}

void Scenario::oneScreen() {
  ScreenInfo main = screen(1, "S1", Bounds(0, 0, 1440, 900), true);
  main.name = "Main";
  // The top 25 units are not usable: 900 - 25 leaves 875.
  main.visible = Bounds(0, 25, 1440, 875);
  world.screens = {main};
  world.desktops = {DesktopInfo{"S1/desktop-1", "S1", 1, false, true}, DesktopInfo{"S1/desktop-2", "S1", 2, false, false}};
}

void Scenario::twoScreens() {
  oneScreen();
  // Starts at x = 1440, exactly where the main screen ends, so the two touch without overlapping.
  ScreenInfo monitor = screen(2, "S2", Bounds(1440, 0, 1920, 1080));
  monitor.name = "Wide";
  world.screens.push_back(monitor);
  world.desktops.push_back(DesktopInfo{"S2/desktop-1", "S2", 1, false, true});
  world.desktops.push_back(DesktopInfo{"S2/desktop-2", "S2", 2, false, false});
}

ScreenInfo Scenario::screen(std::int64_t id, const std::string& uuid, const Bounds& frame, bool main, bool builtin) {
  ScreenInfo out;
  out.id = id;
  out.uuid = uuid;
  out.name = uuid;
  out.main = main;
  out.builtin = builtin;
  out.frame = frame;
  out.visible = frame;
  return out;
}

// The application name is the part after the last dot: "com.apple.Safari" with wid 7 gives
// "Safari" and the title "Safari 7". A bundle without a dot is used whole, since npos + 1 wraps to
// 0.
WindowInfo Scenario::window(std::int64_t pid, std::int64_t wid, const std::string& bundle, const Bounds& frame) const {
  WindowInfo out;
  out.pid = pid;
  out.wid = wid;
  out.bundle = bundle;
  out.app = bundle.substr(bundle.rfind('.') + 1);
  out.title = out.app + " " + std::to_string(wid);
  out.frame = frame;
  return out;
}

// Zone ids derive from the preset id and count from 1, as "W-z1". Members of extra are set last
// and replace the ones built here.
Json Scenario::preset(const std::string& id, const std::string& name,
                      const std::vector<std::vector<std::string>>& zones, Json extra) {
  Json children = Json::array();
  for (std::size_t i = 0; i < zones.size(); ++i) {
    children.push_back({{"type", "zone"}, {"id", id + "-z" + std::to_string(i + 1)}, {"weight", 1.0}, {"apps", zones[i]}});
  }
  // A single zone is the root itself; any other number is wrapped in a row split with equal
  // weights.
  Json root = zones.size() == 1 ? children[0]
                                : Json{{"type", "split"}, {"id", id + "-root"}, {"weight", 1.0}, {"axis", "row"},
                                       {"children", children}};
  Json out = {{"id", id}, {"name", name}, {"root", root}};
  for (const auto& [key, value] : extra.items()) out[key] = value;
  return out;
}

Json Scenario::flat(const std::string& id, const std::string& name, const std::vector<std::vector<std::string>>& zones) {
  return preset(id, name, zones, {{"gap", 0.0}, {"collapseEmpty", false}});
}

Json Scenario::binding(const Json& set, const std::string& display, int index) {
  return {{"set", set}, {"display", display}, {"index", index}};
}

std::string Scenario::configText(const std::vector<Json>& presets, Json extra) {
  Json config = {{"version", 1}, {"layouts", presets}};
  for (const auto& [key, value] : extra.items()) config[key] = value;
  return config.dump(2);
}

void Scenario::writeFile(const std::string& name, const std::string& text) {
  fs::create_directories(folder);
  // The unnamed stream closes at the end of this statement, so the text is on disk before the file
  // is marked below.
  std::ofstream(folder + "/" + name, std::ios::binary) << text;
  // The test's own files are where the run begins, not writes of the run.
  markFiles(false);
}

std::optional<std::string> Scenario::readFile(const std::string& name) const {
  // A folder opens as a stream too, and reads as nothing.
  if (!std::filesystem::is_regular_file(folder + "/" + name)) return std::nullopt;
  std::ifstream in(folder + "/" + name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A missing file and one that does not parse both give null; parsing is told not to throw.
Json Scenario::readJson(const std::string& name) const {
  const auto text = readFile(name);
  if (!text) return nullptr;
  const Json parsed = Json::parse(*text, nullptr, false);
  return parsed.is_discarded() ? Json(nullptr) : parsed;
}

int Scenario::writes(const std::string& name) const {
  const auto found = writes_.find(name);
  return found == writes_.end() ? 0 : found->second;
}

void Scenario::countWrites() { markFiles(true); }

// Compares each file's state with the one last seen and remembers the new one. A change counts
// once however many writes led to it, and a file that vanishes counts as well. With count false
// only the memory is updated.
void Scenario::markFiles(bool count) {
  for (const char* name : kWatchedFiles) {
    FileMark mark;
    struct stat info {};
    if (::stat((folder + "/" + name).c_str(), &info) == 0) {
      // The inode is part of the mark, so a file replaced by another of equal size and time can
      // still be noticed.
      mark = FileMark{true, info.st_ino, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec,
                      static_cast<long long>(info.st_size)};
    }
    auto& known = marks_[name];
    if (!(known == mark)) {
      if (count && (known.exists || mark.exists)) ++writes_[name];
      known = mark;
    }
  }
}

void Scenario::start() {
  const Future<Done> done = controller->start();
  settle();
  // Start-up may need timers, so it gets up to 100 steps of 10 ms, one simulated second, before it
  // counts as failed.
  for (int i = 0; i < 100 && !done.done(); ++i) advance(10ms);
  ASSERT_TRUE(done.done()) << "start-up never completed";
  ASSERT_TRUE(controller->started);
}

void Scenario::settle() {
  loop.runPending();
  check("settle");
}

void Scenario::advance(Duration span) {
  loop.advance(span);
  // Moving the clock may leave new tasks queued; they run here so that check() sees a state at
  // rest.
  loop.runPending();
  check("advance by " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(span).count()) + " ms");
}

void Scenario::raise(const Json& event) {
  world.raise(event);
  settle();
}

std::vector<std::string> Scenario::logLines(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const HostCall& call : FakeHost::get().calls()) {
    // rfind with position 0 looks only at the start of the text, so this tests for a prefix.
    if (call.function == "mosaro_log" && call.args.at(0).rfind(prefix, 0) == 0) out.push_back(call.args.at(0));
  }
  return out;
}

void Scenario::addCheck(std::string name, Check check) { checks_.emplace_back(std::move(name), std::move(check)); }

// Failures here are not fatal, so one step can report several broken rules; the trace says after
// which step and at what time.
void Scenario::check(const std::string& step) {
  SCOPED_TRACE("after " + step + " at " +
               std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(loop.now().time_since_epoch()).count()) +
               " ms");
  // No batch of moves names a window twice.
  const auto batches = world.callsOf("mosaro_apply_moves");
  // The counter outlives the call, so batches passed at an earlier step are not looked at again.
  for (; batchesChecked_ < batches.size(); ++batchesChecked_) {
    const Json batch = batches[batchesChecked_].json(0);
    for (const char* list : {"moves", "settle"}) {
      // A fresh set for each list: a window may stand once in "moves" and once in "settle" of the
      // same batch.
      std::set<std::pair<std::int64_t, std::int64_t>> seen;
      for (const Json& item : batch.value(list, Json::array())) {
        EXPECT_TRUE(seen.insert({item.at(0).get<std::int64_t>(), item.at(1).get<std::int64_t>()}).second)
            << "a batch names a window twice in its " << list << ": " << batch.dump();
      }
    }
  }
  // Active presets exist, one screen each.
  std::set<std::string> active;
  for (const auto& [screen, id] : controller->activeLayouts) {
    EXPECT_TRUE(active.insert(id).second) << "preset " << id << " is active on two screens";
    EXPECT_NE(controller->layoutById(id), nullptr) << "screen " << screen << " has a preset that does not exist";
  }
  // Written files hold no null where none belongs and no number that is not finite.
  for (const char* name : kWatchedFiles) {
    if (!readFile(name)) continue;
    // A file that exists but does not parse comes back as null and is reported below as, say,
    // "state.json is null", because no allowed pattern is empty.
    const Json file = readJson(name);
    std::vector<std::string> path;
    std::vector<std::string> found;
    findStrayNumbers(file, path, name, found);
    for (const std::string& problem : found) ADD_FAILURE() << problem;
  }
  // config.json holds no preset that was never kept.
  const Json config = readJson("config.json");
  // Before the first save there may be no config.json; readJson then gives null, on which value()
  // would throw.
  if (config.is_object()) {
    for (const Json& preset : config.value("layouts", Json::array())) {
      const std::string id = preset.value("id", "");
      EXPECT_FALSE(controller->drafts.isNew(id)) << "config.json holds preset " << id << ", which was never kept";
    }
  }
  // Every toast handler belongs to a toast on screen.
  for (const auto& [id, handler] : controller->toastHandlers) {
    EXPECT_TRUE(world.shownToasts.contains(id)) << "toast handler " << id << " waits for a toast not shown";
  }
  EXPECT_EQ(FakeHost::get().liveBuffers(), 0u) << "host buffers not released";
  for (const auto& [name, invariant] : checks_) {
    if (const auto failure = invariant()) ADD_FAILURE() << name << ": " << *failure;
  }
}

}  // namespace mosaro::testing
