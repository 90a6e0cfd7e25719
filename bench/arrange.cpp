// The real program arranging windows on Xvfb with openbox: a preset of two zones (Alpha left, Beta
// right) bound to the monitor's current desktop, and windows of test client processes. Measured from
// outside, as a user would see it. Times are given raw and beyond the fixed waits of the road:
//   start-up sync     2000 ms after the library started, the shown desktops are arranged;
//   window debounce    250 ms the host tells of an application's window changes once they calm down;
//   re-arrange wait    300 ms the library arranges again after its applications' windows changed.
// X traffic is counted by a stand-in display between the program and the server; processor time and
// wakeups (times a thread of the program was woken) come from /proc; the heartbeat from strace of the
// watchdog's reads.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "Engine/MosaroEngine.h"
#include "Engine/MosaroInterface.h"
#include "Engine/NativeLog.h"
#include "Process.h"
#include "XServer.h"
#include "arrange_probes.h"
#include "json/Reader.h"
#include "model/Layout.h"
#include "model/LayoutSolver.h"
#include "platform/sim/VirtualMainLoop.h"
#include "platform/x11/WindowFacts.h"
#include "platform/x11/X11Platform.h"
#include "support/ChildProcess.h"
#include "support/ScopedVariable.h"

namespace {

using namespace std::chrono_literals;
using namespace mosaro;
using Clock = std::chrono::steady_clock;
using platform::x11::Box;
using platform::x11::XConnection;

constexpr double kStartSyncMs = 2000;
constexpr double kWindowChangeMs = 250 + 300;
constexpr const char* kAlpha = "org.example.Alpha";
constexpr const char* kBeta = "org.example.Beta";

// A window title: the prefix and a number.
std::string named(std::string prefix, int n) {
  prefix += std::to_string(n);
  return prefix;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1) + 0.5)];
}

nlohmann::json take(char* text) {
  if (!text) return nullptr;
  auto parsed = nlohmann::json::parse(text);
  mosaro_free(text);
  return parsed;
}

struct Window {
  xcb_window_t id = XCB_NONE;
  std::int64_t pid = 0;
  std::string bundle;
};

// One X server, the applications and, once started, the program.
struct Road {
  testing::XServer server;
  std::unique_ptr<XConnection> x;
  mosaro::testing::TempDir home;
  std::unique_ptr<testing::Process> alpha, beta;
  std::unique_ptr<mosaro::testing::ChildProcess> program;
  std::unique_ptr<bench::XTrafficCounter> counter;  // while the program runs through it
  Clock::time_point started;
  Clock::time_point libraryStarted;  // the 2 s start-up sync counts from here
  std::string presetText;
  Bounds visible;
  std::vector<Window> windows;
  std::map<xcb_window_t, int> configures;  // ConfigureNotify events each client window received
  std::map<xcb_window_t, Clock::time_point> firstConfigure;  // when the first of them was seen

  Road() {
    std::string error;
    x = XConnection::open(server.display(), &error);
    if (!x) throw std::runtime_error(error);
    x->selectEvents(x->root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
    alpha = client();
    beta = client();
    writeConfig();
  }

  ~Road() { stopProgram(); }

  std::unique_ptr<testing::Process> client() {
    testing::Process::Options talk;
    talk.talk = true;
    return server.start({MOSARO_X11_CLIENT}, talk);
  }

  std::string dataFolder() const { return home.path() + "/Library/Application Support/Mosaro"; }

  // The keys as the host names them, read through the host's own functions on this server.
  void writeConfig() {
    // The host keeps user defaults in the home: the bench's own, not the user's.
    const mosaro::testing::ScopedVariable benchHome("HOME", home.path().c_str());
    auto loop = std::make_shared<platform::sim::VirtualMainLoop>();
    host::NativeLog::shared().useFolder(home.path() + "/bench-host");
    std::string error;
    auto backend = platform::x11::X11Platform::open(loop, server.display(), error);
    if (!backend) throw std::runtime_error(error);
    host::MosaroEngine::install(backend);
    const nlohmann::json screen = take(mosaro_screens())[0];
    const std::string uuid = screen["uuid"];
    std::string desktop;
    for (const auto& d : take(mosaro_desktops())) {
      if (d["current"] == true && d["display"] == uuid) desktop = d["key"];
    }
    host::MosaroEngine::uninstall();
    loop->runPending();
    backend.reset();
    host::NativeLog::shared().useFolder(std::nullopt);
    const auto& v = screen["visible"];
    visible = Bounds(v["x"], v["y"], v["w"], v["h"]);
    const auto zone = [](const char* id, const char* app) {
      return nlohmann::json{{"type", "zone"}, {"id", id}, {"weight", 1.0}, {"apps", nlohmann::json::array({app})}};
    };
    nlohmann::json root = {{"type", "split"}, {"id", "root"}, {"axis", "row"}};
    root["children"] = nlohmann::json::array({zone("left", kAlpha), zone("right", kBeta)});
    const nlohmann::json preset = {{"id", "P"}, {"name", "Bench"}, {"gap", 8.0}, {"collapseEmpty", false}, {"root", root}};
    presetText = preset.dump();
    nlohmann::json config = {{"layouts", nlohmann::json::array({preset})}};
    config["desktopSets"][desktop + "@" + uuid] = {{"set", "P"}, {"display", uuid}, {"index", 1}};
    std::filesystem::create_directories(dataFolder());
    std::ofstream(dataFolder() + "/config.json") << config.dump(2);
    // Past the first start's setup: its animated dialog would count in the program's time and memory.
    std::ofstream(dataFolder() + "/account.json") << R"({"onboarding":"done"})";
  }

  // Starts the program, on the server itself or through the traffic counter.
  void startProgram(bool counted = false) {
    stopProgram();
    if (counted) counter = std::make_unique<bench::XTrafficCounter>(server.display());
    std::vector<std::string> env = server.env();
    if (counter) {
      std::erase_if(env, [](const std::string& e) { return e.rfind("DISPLAY=", 0) == 0; });
      env.push_back("DISPLAY=" + counter->display());
    }
    env.push_back("HOME=" + home.path());
    env.push_back("XDG_RUNTIME_DIR=" + home.path());
    env.push_back("MOSARO_PLATFORM=x11");
    env.push_back("QT_QPA_PLATFORM=xcb");
    started = Clock::now();
    // MOSARO_ARRANGE_TOOL runs the program under a tool, a profiler for one: its words, space separated.
    std::vector<std::string> argv;
    if (const char* tool = std::getenv("MOSARO_ARRANGE_TOOL")) {
      std::istringstream words(tool);
      for (std::string word; words >> word;) argv.push_back(word);
    }
    argv.push_back(MOSARO_BINARY);
    const auto startLimit = argv.size() > 1 ? 300s : 30s;  // a tool slows the start
    program = std::make_unique<mosaro::testing::ChildProcess>(argv, env);
    if (!program->waitForError("library started", startLimit)) {
      throw std::runtime_error("the library did not start: " + program->errorOutput());
    }
    libraryStarted = Clock::now();
    if (!program->waitForError("Mosaro: controller started", startLimit)) {
      throw std::runtime_error("the program did not start: " + program->errorOutput());
    }
  }

  // A benchmark run alone finds the program running all the same.
  void ensureProgram() {
    if (!program) {
      startProgram();
      pass(3s);
    }
  }

  void stopProgram() {
    if (program) {
      program->signal(SIGTERM);
      program->wait(30s);
      program.reset();
    }
    counter.reset();
  }

  bench::XTrafficCounter::Counts traffic() const {
    return counter && program ? counter->of(program->pid()) : bench::XTrafficCounter::Counts{};
  }

  void send(testing::Process& client, const char* bundle, const std::string& title, int w, int h, int x, int y) {
    client.send(std::string("window\tgtk=") + bundle + "\ttitle=" + title + "\tgeometry=" + std::to_string(w) + "x" +
                std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y));
  }

  // Sends the command for a window; answers the window once the client has mapped it.
  Window open(testing::Process& client, const char* bundle, int index) {
    send(client, bundle, named("w", index), 300, 200, 20 + 7 * (index % 50), 30 + 5 * (index % 50));
    return mapped(client, bundle);
  }

  Window mapped(testing::Process& client, const char* bundle, bool watch = true) {
    const auto id = client.expect("window ", 30s);
    if (!id) throw std::runtime_error("no window");
    Window window{static_cast<xcb_window_t>(std::stoul(*id)), client.pid(), bundle};
    if (watch) x->selectEvents(window.id, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    windows.push_back(window);
    return window;
  }

  void close(const Window& window, testing::Process& client) {
    client.send("close\t" + std::to_string(window.id));
    client.expect("closed ", 10s);
    std::erase_if(windows, [&](const Window& w) { return w.id == window.id; });
  }
  void close(const Window& window) { close(window, window.bundle == kAlpha ? *alpha : *beta); }

  // Where the preset puts each window now, by window id.
  std::map<xcb_window_t, Bounds> targets() const {
    const nlohmann::ordered_json value = nlohmann::ordered_json::parse(presetText);
    const Layout layout = Layout::fromJson(json::Reader(value));
    std::vector<WindowInfo> infos;
    for (const Window& w : windows) {
      WindowInfo info;
      info.pid = w.pid;
      info.wid = w.id;
      info.bundle = w.bundle;
      infos.push_back(info);
    }
    std::map<xcb_window_t, Bounds> out;
    for (const Placement& p : solveLayout(layout, visible, infos, nullptr)) out[static_cast<xcb_window_t>(p.window.wid)] = p.frame;
    return out;
  }

  static bool near(const Box& f, const Bounds& target) {
    return std::abs(f.x - target.x) <= 1 && std::abs(f.y - target.y) <= 1 && std::abs(f.w - target.w) <= 1 &&
           std::abs(f.h - target.h) <= 1;
  }

  Box frameOf(xcb_window_t w) {
    return platform::x11::readWindowFacts(*x, std::vector<xcb_window_t>{w}, platform::x11::Geometry)[0].frame();
  }

  bool at(xcb_window_t w, const Bounds& target) { return near(frameOf(w), target); }

  // How many windows stand where the preset puts them, from one read of all of them.
  std::size_t placedCount() {
    const auto wanted = targets();
    std::vector<xcb_window_t> ids;
    for (const auto& [w, target] : wanted) ids.push_back(w);
    const auto facts = platform::x11::readWindowFacts(*x, ids, platform::x11::Geometry);
    std::size_t n = 0;
    for (const auto& f : facts) n += f.exists && near(f.frame(), wanted.at(f.id)) ? 1 : 0;
    return n;
  }

  bool allPlaced() { return placedCount() == windows.size(); }

  // Checks `done` after every X event until it holds; the time it first held, or nothing after `limit`.
  std::optional<Clock::time_point> until(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
      auto anyEvent = x->watch([](const xcb_generic_event_t&) { return true; });
      if (done()) {
        count();
        return Clock::now();
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return std::nullopt;
      anyEvent->wait(left);
      count();
    }
  }

  // Lets the program settle: the time passes while the events that come are counted.
  void pass(std::chrono::milliseconds span) { until([] { return false; }, span); }

  void count() {
    for (const auto& event : x->takeEvents()) {
      if (platform::x11::eventType(*event) != XCB_CONFIGURE_NOTIFY) continue;
      const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event.get());
      // Only the events of the client windows themselves, real or sent by the window manager.
      if (configure->event == configure->window && std::any_of(windows.begin(), windows.end(), [&](const Window& w) {
            return w.id == configure->window;
          })) {
        if (configures[configure->window]++ == 0) firstConfigure[configure->window] = Clock::now();
      }
    }
  }

  // Where the windows stand and what the program said, for a run that went wrong.
  void tellWhy() {
    int astray = 0;
    for (const auto& [w, target] : targets()) {
      const Box f = frameOf(w);
      if (near(f, target) || ++astray > 20) continue;
      std::fprintf(stderr, "window %u: wanted %g,%g %gx%g, stands at %d,%d %dx%d\n", w, target.x, target.y, target.w,
                   target.h, f.x, f.y, f.w, f.h);
    }
    if (astray > 20) std::fprintf(stderr, "... %d windows astray in all\n", astray);
    if (!program) return;
    std::fprintf(stderr, "--- program output\n%s\n--- native.log\n", program->errorOutput().c_str());
    std::ifstream log(dataFolder() + "/native.log");
    std::fprintf(stderr, "%s\n", std::string(std::istreambuf_iterator<char>(log), {}).c_str());
  }

  long rssKiB() const {
    std::ifstream status("/proc/" + std::to_string(program->pid()) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
  }

  bench::ProcessMeter meter() const { return bench::ProcessMeter::read(program->pid()); }
};

Road& road() {
  static Road r;
  return r;
}

void StartToTwentyArranged(benchmark::State& state) {
  Road& r = road();
  for (int i = 0; i < 20; ++i) r.open(i % 2 ? *r.beta : *r.alpha, i % 2 ? kBeta : kAlpha, i);
  double raw = 0;
  for (auto _ : state) {
    r.startProgram();
    const auto placed = r.until([&] { return r.allPlaced(); });
    if (!placed) {
      r.tellWhy();
      state.SkipWithError("the windows were never arranged");
      return;
    }
    raw = ms(*placed - r.started);
  }
  state.counters["start_to_20_placed_ms"] = raw;
  state.counters["start_to_20_placed_ms_beyond_2000ms_sync"] = raw - kStartSyncMs;
  state.counters["start_to_library_started_ms"] = ms(r.libraryStarted - r.started);
  state.counters["rss_MiB_with_20_placed"] = static_cast<double>(r.rssKiB()) / 1024.0;
}
BENCHMARK(StartToTwentyArranged)->Iterations(1)->Unit(benchmark::kMillisecond);

void NewWindowToFinalFrame(benchmark::State& state) {
  Road& r = road();
  r.ensureProgram();
  // A window of Alpha stays open throughout: closing its last window ends the application for the
  // program, and the next window would come as a launch, which is arranged on another path and time.
  if (std::none_of(r.windows.begin(), r.windows.end(), [](const Window& w) { return w.bundle == kAlpha; })) {
    r.open(*r.alpha, kAlpha, 99);
    // Past the program's second pass after a launch.
    r.pass(2500ms);
  }
  std::vector<double> samples;
  std::vector<int> configures;
  int index = 100;
  for (auto _ : state) {
    const Window window = r.open(*r.alpha, kAlpha, index++);
    const auto shown = Clock::now();
    const Bounds target = r.targets().at(window.id);
    const auto placed = r.until([&] { return r.at(window.id, target); });
    if (!placed) {
      r.tellWhy();
      state.SkipWithError("a new window was never placed");
      return;
    }
    samples.push_back(ms(*placed - shown));
    configures.push_back(r.configures[window.id]);
    r.close(window);
    // The close makes the program arrange again; let that pass before the next window.
    r.pass(700ms);
  }
  for (const double p : {0.5, 0.95}) {
    const std::string name = p == 0.5 ? "p50" : "p95";
    state.counters["map_to_frame_" + name + "_ms"] = percentile(samples, p);
    state.counters["map_to_frame_" + name + "_ms_beyond_550ms_waits"] = percentile(samples, p) - kWindowChangeMs;
  }
  double total = 0;
  for (const int c : configures) total += c;
  state.counters["configures_per_placed_window"] = configures.empty() ? 0 : total / static_cast<double>(configures.size());
}
BENCHMARK(NewWindowToFinalFrame)->Iterations(30)->Unit(benchmark::kMillisecond);

// Opens `count` windows at once, half of each application; answers them once all are mapped.
std::vector<Window> burst(Road& r, int count, int& index) {
  // Every command first, then the answers: the windows open together.
  for (int i = 0; i < count; ++i) {
    r.send(i % 2 ? *r.beta : *r.alpha, i % 2 ? kBeta : kAlpha, named("b", index + i), 250, 150,
           10 * (i % 40), 8 * (i % 40));
  }
  std::vector<Window> out;
  for (int i = 0; i < count; ++i) out.push_back(r.mapped(i % 2 ? *r.beta : *r.alpha, i % 2 ? kBeta : kAlpha));
  index += count;
  return out;
}

void BurstOfFifty(benchmark::State& state) {
  Road& r = road();
  r.ensureProgram();
  std::vector<double> raw, cpu, firstMoves;
  double configures = 0;
  int index = 1000;
  for (auto _ : state) {
    const auto before = r.meter();
    const auto windows = burst(r, 50, index);
    const auto lastShown = Clock::now();
    const auto placed = r.until([&] { return r.allPlaced(); });
    if (!placed) {
      r.tellWhy();
      state.SkipWithError("the burst was never placed");
      return;
    }
    raw.push_back(ms(*placed - lastShown));
    Clock::time_point firstMove = *placed;
    for (const Window& w : windows)
      if (const auto f = r.firstConfigure.find(w.id); f != r.firstConfigure.end()) firstMove = std::min(firstMove, f->second);
    firstMoves.push_back(ms(firstMove - lastShown));
    // What the burst costs the program, the passes it makes once the windows stand included.
    r.pass(1500ms);
    cpu.push_back((r.meter().cpuSeconds - before.cpuSeconds) * 1000);
    double total = 0;
    for (const Window& w : windows) total += r.configures[w.id];
    configures = total / 50;
    for (const Window& w : windows) r.close(w);
    r.pass(1500ms);
  }
  state.counters["burst_of_50_placed_ms"] = percentile(raw, 0.5);
  state.counters["burst_of_50_placed_ms_beyond_550ms_waits"] = percentile(raw, 0.5) - kWindowChangeMs;
  state.counters["program_cpu_ms_per_burst_of_50"] = percentile(cpu, 0.5);
  state.counters["burst_of_50_first_move_ms"] = percentile(firstMoves, 0.5);
  state.counters["configures_per_window_in_burst"] = configures;
}
BENCHMARK(BurstOfFifty)->Iterations(3)->Unit(benchmark::kMillisecond);

// From here on the program runs through the traffic counter, started afresh.
void XTrafficPerWindow(benchmark::State& state) {
  Road& r = road();
  double requests = 0, replies = 0;
  int index = 5000;
  for (auto _ : state) {
    r.startProgram(true);
    // Well past the start: what is counted is the windows' own traffic.
    r.pass(std::chrono::duration_cast<std::chrono::milliseconds>(r.started + 45s - Clock::now()));
    const auto before = r.traffic();
    const auto windows = burst(r, 10, index);
    if (!r.until([&] { return r.allPlaced(); })) {
      r.tellWhy();
      state.SkipWithError("the windows were never placed");
      return;
    }
    r.pass(1500ms);
    const auto after = r.traffic();
    requests = static_cast<double>(after.requests - before.requests) / 10;
    replies = static_cast<double>(after.replies - before.replies) / 10;
    bench::tellKinds(*r.x, "per placed window", before, after, 10);
    for (const Window& w : windows) r.close(w);
    r.pass(1500ms);
  }
  state.counters["x_requests_per_placed_window"] = requests;
  state.counters["x_replies_per_placed_window"] = replies;
}
BENCHMARK(XTrafficPerWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

// The floor under the idle figure: a bare process that wakes once a second and writes a byte into a pipe,
// as the program's heartbeat does, and nothing else. What a wakeup costs differs much between machines
// and, on a shared one, between minutes: the program's figure reads against this one, taken the same minute.
struct BareBeat {
  pid_t pid = -1;
  BareBeat() {
    int beats[2];
    if (::pipe(beats) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      // Only calls safe after a fork of a threaded process.
      for (;;) {
        ::poll(nullptr, 0, 1000);
        char beat = '.';
        if (::write(beats[1], &beat, 1) != 1 || ::read(beats[0], &beat, 1) != 1) ::_exit(1);
      }
    }
    ::close(beats[0]);
    ::close(beats[1]);
  }
  ~BareBeat() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
};

void IdleMinute(benchmark::State& state) {
  Road& r = road();
  r.ensureProgram();
  double percent = 0, wakeups = 0, requests = 0, replies = 0, floor = 0;
  for (auto _ : state) {
    BareBeat bare;
    const auto bareBefore = bench::ProcessMeter::read(bare.pid);
    const auto before = r.meter();
    const auto traffic = r.traffic();
    const auto from = Clock::now();
    std::this_thread::sleep_for(60s);  // the program is left alone: that is what is measured
    const double minutes = std::chrono::duration<double>(Clock::now() - from).count() / 60;
    const auto after = r.meter();
    const auto bareAfter = bench::ProcessMeter::read(bare.pid);
    const auto trafficAfter = r.traffic();
    percent = (after.cpuSeconds - before.cpuSeconds) / (minutes * 60) * 100;
    floor = (bareAfter.cpuSeconds - bareBefore.cpuSeconds) / (minutes * 60) * 100;
    wakeups = static_cast<double>(after.wakeups - before.wakeups) / minutes;
    requests = static_cast<double>(trafficAfter.requests - traffic.requests) / minutes;
    replies = static_cast<double>(trafficAfter.replies - traffic.replies) / minutes;
    bench::tellKinds(*r.x, "per idle minute", traffic, trafficAfter, minutes);
  }
  state.counters["idle_cpu_percent_with_20_windows"] = percent;
  state.counters["idle_cpu_percent_of_bare_beat"] = floor;
  state.counters["idle_wakeups_per_minute"] = wakeups;
  state.counters["idle_x_requests_per_minute"] = requests;
  state.counters["idle_x_replies_per_minute"] = replies;
  state.counters["rss_MiB_after"] = static_cast<double>(r.rssKiB()) / 1024.0;
}
BENCHMARK(IdleMinute)->Iterations(1)->Unit(benchmark::kSecond);

// The thousand windows: 100 from each of 10 client processes, asked for at once.
struct Thousand {
  static constexpr int kProcesses = 10, kEach = 100;
  std::vector<std::unique_ptr<testing::Process>> clients;
  std::vector<xcb_window_t> ids;
  Clock::time_point begun;
  std::optional<Clock::time_point> managed;  // when the window manager's client list first held them all

  explicit Thousand(Road& r) {
    for (int i = 0; i < kProcesses; ++i) clients.push_back(r.client());
    begun = Clock::now();
    for (int k = 0; k < kEach; ++k) {
      for (int i = 0; i < kProcesses; ++i) {
        r.send(*clients[i], kAlpha, named(named("t", i) + "-", k), 200, 120, (7 * k) % 900, (5 * k) % 600);
      }
    }
    for (int k = 0; k < kEach; ++k)
      for (auto& c : clients) ids.push_back(r.mapped(*c, kAlpha, false).id);
  }

  // Notes the moment the window manager has taken in every one of them.
  bool allManaged(XConnection& x) {
    if (managed) return true;
    const auto listed = platform::x11::readWindowList(x, platform::x11::Atom::_NET_CLIENT_LIST);
    const std::set<xcb_window_t> set(listed.begin(), listed.end());
    if (!std::all_of(ids.begin(), ids.end(), [&](xcb_window_t w) { return set.contains(w); })) return false;
    managed = Clock::now();
    return true;
  }

  void close(Road& r) {
    for (auto& c : clients) c->stop();
    std::vector<std::int64_t> pids;
    for (auto& c : clients) pids.push_back(c->pid());
    std::erase_if(r.windows, [&](const Window& w) { return std::find(pids.begin(), pids.end(), w.pid) != pids.end(); });
  }
};

// The floor under the program's figure, with no program running: the window manager taking in the
// thousand windows (no program can place a window before its manager has taken it in), then a bare
// placer that, once all are taken in, asks for every window's place at once, in one flush.
void ThousandWindowsWithoutProgram(benchmark::State& state) {
  Road& r = road();
  double managed = 0, placed = 0;
  for (auto _ : state) {
    r.stopProgram();
    Thousand thousand(r);
    const auto deadline = thousand.begun + 120s;
    while (Clock::now() < deadline && !thousand.allManaged(*r.x)) std::this_thread::sleep_for(50ms);
    if (!thousand.managed) {
      thousand.close(r);
      state.SkipWithError("the window manager never took in the thousand windows");
      return;
    }
    managed = ms(*thousand.managed - thousand.begun);
    const auto wanted = r.targets();
    const xcb_atom_t moveResize = r.x->atom(platform::x11::Atom::_NET_MOVERESIZE_WINDOW);
    for (const auto& f : platform::x11::readWindowFacts(*r.x, thousand.ids, platform::x11::Geometry)) {
      const Bounds& t = wanted.at(f.id);
      const auto q = platform::x11::requestFor(Box{static_cast<int>(t.x), static_cast<int>(t.y), static_cast<int>(t.w),
                                                   static_cast<int>(t.h)},
                                               f.decorations, f.shadows);
      constexpr std::uint32_t kNorthWestAllFourFromPager = 1 | (0xfu << 8) | (2u << 12);
      r.x->sendToRoot(f.id, moveResize,
                      {kNorthWestAllFourFromPager, static_cast<std::uint32_t>(q.x), static_cast<std::uint32_t>(q.y),
                       static_cast<std::uint32_t>(q.clientW), static_cast<std::uint32_t>(q.clientH)});
    }
    r.x->flush();
    std::vector<xcb_window_t> left = thousand.ids;
    while (!left.empty() && Clock::now() < deadline + 120s) {
      for (const auto& f : platform::x11::readWindowFacts(*r.x, left, platform::x11::Geometry)) {
        if (f.exists && Road::near(f.frame(), wanted.at(f.id))) std::erase(left, f.id);
      }
      if (!left.empty()) std::this_thread::sleep_for(50ms);
    }
    placed = left.empty() ? ms(Clock::now() - thousand.begun) : 0;
    thousand.close(r);
  }
  state.counters["thousand_managed_without_program_ms"] = managed;
  state.counters["thousand_placed_by_bare_placer_ms"] = placed;
}
BENCHMARK(ThousandWindowsWithoutProgram)->Iterations(1)->Unit(benchmark::kMillisecond);

// 1000 windows of one application from 10 processes at once, on the program started afresh. Meanwhile
// a command link goes to the program every 100 ms and the watchdog's heartbeats are followed.
void ThousandWindows(benchmark::State& state) {
  Road& r = road();
  double raw = 0, managed = 0, longestLink = 0, longestBeat = 0, links = 0, placedAtEnd = 0;
  // MOSARO_ARRANGE_COUNT runs the program through the traffic counter and prints its requests by kind.
  const bool counted = std::getenv("MOSARO_ARRANGE_COUNT") != nullptr;
  for (auto _ : state) {
    r.startProgram(counted);
    r.pass(3s);  // past the first sync
    const auto trafficBefore = r.traffic();
    std::unique_ptr<bench::HeartbeatTrace> beats;
    if (const auto guard = bench::childNamed(r.program->pid(), "MosaroGuard")) beats = bench::HeartbeatTrace::follow(*guard);
    Thousand batch(r);
    const auto begun = batch.begun;
    std::vector<xcb_window_t> thousand = batch.ids;
    // Each window is read again only once its configure notifications said it changed: reading all
    // thousand every few milliseconds would load the server more than the program does, and slow the
    // window manager it waits for. Every 2 s all of them are read, in case a notification slipped past
    // before its events were selected.
    for (const xcb_window_t w : thousand) r.x->selectEvents(w, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    const auto wanted = r.targets();
    std::map<xcb_window_t, int> heard;
    auto lastFullRead = Clock::now();
    const auto thousandPlaced = [&] {
      r.count();
      const bool full = Clock::now() - lastFullRead > 2s;
      if (full) lastFullRead = Clock::now();
      std::vector<xcb_window_t> changed;
      for (const xcb_window_t w : thousand) {
        if (!full && r.configures[w] == heard[w]) continue;
        heard[w] = r.configures[w];
        changed.push_back(w);
      }
      const auto facts = platform::x11::readWindowFacts(*r.x, changed, platform::x11::Geometry);
      for (const auto& f : facts) {
        if (f.exists && Road::near(f.frame(), wanted.at(f.id))) std::erase(thousand, f.id);
      }
      return thousand.empty() && r.allPlaced();
    };
    // Links go out from a thread of their own, one every 100 ms until the windows stand.
    std::atomic<bool> done = false;
    std::mutex answersMutex;
    std::vector<double> answers;
    int unanswered = 0;
    std::thread linker([&] {
      while (!done) {
        const auto answer = bench::answerLink(r.dataFolder(), r.home.path(), 5s);
        std::lock_guard lock(answersMutex);
        if (answer) answers.push_back(answer->count());
        else ++unanswered;
        std::this_thread::sleep_for(100ms);
      }
    });
    std::optional<Clock::time_point> placed;
    const auto deadline = begun + 120s;
    while (Clock::now() < deadline) {
      batch.allManaged(*r.x);
      if (thousandPlaced()) {
        placed = Clock::now();
        break;
      }
      std::this_thread::sleep_for(50ms);
    }
    placedAtEnd = static_cast<double>(r.placedCount());
    if (counted) bench::tellKinds(*r.x, "for the thousand", trafficBefore, r.traffic(), 1);
    r.pass(2s);
    done = true;
    linker.join();
    if (beats) longestBeat = beats->longestGap().count();
    {
      std::lock_guard lock(answersMutex);
      links = static_cast<double>(answers.size());
      longestLink = answers.empty() ? 0 : *std::max_element(answers.begin(), answers.end());
      if (unanswered) longestLink = 5000;
    }
    batch.allManaged(*r.x);
    if (!placed) r.tellWhy();
    batch.close(r);
    if (batch.managed) managed = ms(*batch.managed - begun);
    if (!placed) {
      state.SkipWithError("the thousand windows were never all placed");
      return;
    }
    raw = ms(*placed - begun);
  }
  state.counters["thousand_placed_ms"] = raw;
  state.counters["thousand_placed_ms_beyond_550ms_waits"] = raw - kWindowChangeMs;
  state.counters["thousand_managed_ms"] = managed;
  state.counters["thousand_placed_ms_beyond_managed"] = managed > 0 ? raw - managed : 0;
  state.counters["thousand_placed_at_end"] = placedAtEnd;
  state.counters["longest_link_answer_ms"] = longestLink;
  state.counters["links_answered"] = links;
  state.counters["longest_heartbeat_gap_ms"] = longestBeat;
  state.counters["longest_heartbeat_gap_ms_beyond_1000ms_beat"] = longestBeat > 0 ? longestBeat - 1000 : 0;
}
BENCHMARK(ThousandWindows)->Iterations(1)->Unit(benchmark::kMillisecond);

// Command links sent to the program from a thread of their own, one every 100 ms while it lives.
struct LinkSender {
  std::atomic<bool> done = false;
  std::mutex mutex;
  std::vector<double> answers;
  int unanswered = 0;
  std::thread thread;

  explicit LinkSender(Road& r)
      : thread([this, &r] {
          while (!done) {
            const auto answer = bench::answerLink(r.dataFolder(), r.home.path(), 5s);
            std::lock_guard lock(mutex);
            if (answer) answers.push_back(answer->count());
            else ++unanswered;
            std::this_thread::sleep_for(100ms);
          }
        }) {}
  ~LinkSender() { stop(); }

  void stop() {
    done = true;
    if (thread.joinable()) thread.join();
  }
  // The longest wait for an answer; 5 s when one never came.
  double longest() {
    std::lock_guard lock(mutex);
    if (unanswered) return 5000;
    return answers.empty() ? 0 : *std::max_element(answers.begin(), answers.end());
  }
};

// 1000 windows of one client closing at once (the client quits), once the program has placed them. From
// the quit on, a command link goes to the program every 100 ms and the watchdog's heartbeats are followed,
// until the window manager lists none of the windows and the program's waits after the change are over.
void ThousandWindowsClosing(benchmark::State& state) {
  Road& r = road();
  constexpr int kCount = 1000;
  double gone = 0, longestLink = 0, longestBeat = 0, links = 0;
  // MOSARO_ARRANGE_COUNT runs the program through the traffic counter and prints its requests by kind.
  const bool counted = std::getenv("MOSARO_ARRANGE_COUNT") != nullptr;
  for (auto _ : state) {
    r.startProgram(counted);
    r.pass(3s);  // past the first sync
    auto client = r.client();
    for (int k = 0; k < kCount; ++k) r.send(*client, kAlpha, named("c", k), 200, 120, (7 * k) % 900, (5 * k) % 600);
    std::vector<xcb_window_t> ids;
    for (int k = 0; k < kCount; ++k) ids.push_back(r.mapped(*client, kAlpha, false).id);
    const auto placing = Clock::now();
    while (Clock::now() - placing < 120s && !r.allPlaced()) std::this_thread::sleep_for(500ms);
    if (!r.allPlaced()) {
      r.tellWhy();
      state.SkipWithError("the thousand windows were never all placed");
      return;
    }
    r.pass(2s);
    std::unique_ptr<bench::HeartbeatTrace> beats;
    if (const auto guard = bench::childNamed(r.program->pid(), "MosaroGuard")) beats = bench::HeartbeatTrace::follow(*guard);
    const auto trafficBefore = r.traffic();
    LinkSender sender(r);
    const auto begun = Clock::now();
    client->send("quit");
    const auto listed = [&] {
      const auto list = platform::x11::readWindowList(*r.x, platform::x11::Atom::_NET_CLIENT_LIST);
      return std::any_of(ids.begin(), ids.end(), [&](xcb_window_t w) { return std::find(list.begin(), list.end(), w) != list.end(); });
    };
    while (Clock::now() - begun < 60s && listed()) std::this_thread::sleep_for(20ms);
    gone = ms(Clock::now() - begun);
    client->wait(5s);
    std::erase_if(r.windows, [&](const Window& w) { return w.pid == client->pid(); });
    r.pass(std::chrono::milliseconds(static_cast<int>(kWindowChangeMs)) + 1s);
    sender.stop();
    if (counted) bench::tellKinds(*r.x, "per closed window", trafficBefore, r.traffic(), kCount);
    if (beats) longestBeat = beats->longestGap().count();
    longestLink = sender.longest();
    {
      std::lock_guard lock(sender.mutex);
      links = static_cast<double>(sender.answers.size());
    }
  }
  state.counters["thousand_unlisted_ms"] = gone;
  state.counters["longest_link_answer_ms"] = longestLink;
  state.counters["links_answered"] = links;
  state.counters["longest_heartbeat_gap_ms"] = longestBeat;
  state.counters["longest_heartbeat_gap_ms_beyond_1000ms_beat"] = longestBeat > 0 ? longestBeat - 1000 : 0;
}
BENCHMARK(ThousandWindowsClosing)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
