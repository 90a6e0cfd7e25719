// The real program arranging windows on Xvfb with openbox: a preset of two zones (Alpha left, Beta
// right) bound to the monitor's current desktop, and windows of two test client processes. Measured
// from outside, as a user would see it, and reported beyond the fixed waits of the road:
//   start-up sync     2000 ms after the library started, the shown desktops are arranged;
//   window debounce    250 ms the host tells of an application's window changes once they calm down;
//   re-arrange wait    300 ms the library arranges again after its applications' windows changed.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "Engine/MosaroEngine.h"
#include "Engine/MosaroInterface.h"
#include "Engine/NativeLog.h"
#include "Process.h"
#include "XServer.h"
#include "json/Reader.h"
#include "model/Layout.h"
#include "model/LayoutSolver.h"
#include "platform/sim/VirtualMainLoop.h"
#include "platform/x11/WindowFacts.h"
#include "platform/x11/X11Platform.h"
#include "support/ChildProcess.h"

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

// One X server, the two applications and, once started, the program.
struct Road {
  testing::XServer server;
  std::unique_ptr<XConnection> x;
  mosaro::testing::TempDir home;
  std::unique_ptr<testing::Process> alpha, beta;
  std::unique_ptr<mosaro::testing::ChildProcess> program;
  std::string presetText;
  Bounds visible;
  std::vector<Window> windows;
  std::map<xcb_window_t, int> configures;  // ConfigureNotify events each client window received

  Road() {
    std::string error;
    x = XConnection::open(server.display(), &error);
    if (!x) throw std::runtime_error(error);
    x->selectEvents(x->root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
    testing::Process::Options talk;
    talk.talk = true;
    alpha = server.start({MOSARO_X11_CLIENT}, talk);
    beta = server.start({MOSARO_X11_CLIENT}, talk);
    writeConfig();
  }

  ~Road() {
    if (program) {
      program->signal(SIGTERM);
      program->wait(30s);
    }
  }

  // The keys as the host names them, read through the host's own functions on this server.
  void writeConfig() {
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
    const std::string folder = home.path() + "/Library/Application Support/Mosaro";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/config.json") << config.dump(2);
    // Past the first start's setup: its animated dialog would count in the program's time and memory.
    std::ofstream(folder + "/account.json") << R"({"onboarding":"done"})";
  }

  void startProgram() {
    std::vector<std::string> env = server.env();
    env.push_back("HOME=" + home.path());
    env.push_back("XDG_RUNTIME_DIR=" + home.path());
    env.push_back("MOSARO_PLATFORM=x11");
    env.push_back("QT_QPA_PLATFORM=xcb");
    program = std::make_unique<mosaro::testing::ChildProcess>(std::vector<std::string>{MOSARO_BINARY}, env);
    if (!program->waitForError("Mosaro: controller started", 30s)) {
      throw std::runtime_error("the program did not start: " + program->errorOutput());
    }
  }

  // Sends the command for a window; answers the window once the client has mapped it.
  Window open(testing::Process& client, const char* bundle, int index) {
    client.send(std::string("window\tgtk=") + bundle + "\ttitle=w" + std::to_string(index) + "\tgeometry=300x200+" +
                std::to_string(20 + 7 * (index % 50)) + "+" + std::to_string(30 + 5 * (index % 50)));
    return mapped(client, bundle);
  }

  Window mapped(testing::Process& client, const char* bundle) {
    const auto id = client.expect("window ", 10s);
    if (!id) throw std::runtime_error("no window");
    Window window{static_cast<xcb_window_t>(std::stoul(*id)), client.pid(), bundle};
    x->selectEvents(window.id, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    windows.push_back(window);
    return window;
  }

  void close(const Window& window) {
    testing::Process& client = window.bundle == kAlpha ? *alpha : *beta;
    client.send("close\t" + std::to_string(window.id));
    client.expect("closed ", 10s);
    std::erase_if(windows, [&](const Window& w) { return w.id == window.id; });
  }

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

  Box frameOf(xcb_window_t w) {
    return platform::x11::readWindowFacts(*x, std::vector<xcb_window_t>{w}, platform::x11::Geometry)[0].frame();
  }

  bool at(xcb_window_t w, const Bounds& target) {
    const Box f = frameOf(w);
    return std::abs(f.x - target.x) <= 1 && std::abs(f.y - target.y) <= 1 && std::abs(f.w - target.w) <= 1 &&
           std::abs(f.h - target.h) <= 1;
  }

  bool allPlaced() {
    const auto wanted = targets();
    return std::all_of(wanted.begin(), wanted.end(), [&](const auto& entry) { return at(entry.first, entry.second); });
  }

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

  void count() {
    for (const auto& event : x->takeEvents()) {
      if (platform::x11::eventType(*event) != XCB_CONFIGURE_NOTIFY) continue;
      const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event.get());
      // Only the events of the client windows themselves, real or sent by the window manager.
      if (configure->event == configure->window && std::any_of(windows.begin(), windows.end(), [&](const Window& w) {
            return w.id == configure->window;
          })) {
        ++configures[configure->window];
      }
    }
  }

  long rssKiB() const {
    std::ifstream status("/proc/" + std::to_string(program->pid()) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
  }

  double cpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(program->pid()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14 || i == 15) ticks += std::stod(field);  // utime, stime
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
};

Road& road() {
  static Road r;
  return r;
}

void StartToTwentyArranged(benchmark::State& state) {
  Road& r = road();
  for (int i = 0; i < 20; ++i) r.open(i % 2 ? *r.beta : *r.alpha, i % 2 ? kBeta : kAlpha, i);
  double beyond = 0;
  for (auto _ : state) {
    const auto started = Clock::now();
    r.startProgram();
    const auto placed = r.until([&] { return r.allPlaced(); });
    if (!placed) {
      state.SkipWithError("the windows were never arranged");
      return;
    }
    beyond = ms(*placed - started) - kStartSyncMs;
  }
  state.counters["start_to_20_arranged_ms_beyond_2000ms_start_sync"] = beyond;
  state.counters["rss_MiB_with_20_arranged"] = static_cast<double>(r.rssKiB()) / 1024.0;
}
BENCHMARK(StartToTwentyArranged)->Iterations(1)->Unit(benchmark::kMillisecond);

void NewWindowToFinalFrame(benchmark::State& state) {
  Road& r = road();
  std::vector<double> samples;
  std::vector<int> configures;
  int index = 100;
  for (auto _ : state) {
    const Window window = r.open(*r.alpha, kAlpha, index++);
    const auto shown = Clock::now();
    const Bounds target = r.targets().at(window.id);
    const auto placed = r.until([&] { return r.at(window.id, target); });
    if (!placed) {
      state.SkipWithError("a new window was never placed");
      return;
    }
    samples.push_back(ms(*placed - shown) - kWindowChangeMs);
    configures.push_back(r.configures[window.id]);
    r.close(window);
    // The close makes the program arrange again; let that pass before the next window.
    r.until([] { return false; }, 700ms);
  }
  state.counters["map_to_frame_p50_ms_beyond_550ms_waits"] = percentile(samples, 0.5);
  state.counters["map_to_frame_p95_ms_beyond_550ms_waits"] = percentile(samples, 0.95);
  double total = 0;
  for (const int c : configures) total += c;
  state.counters["configures_per_placed_window"] = configures.empty() ? 0 : total / static_cast<double>(configures.size());
}
BENCHMARK(NewWindowToFinalFrame)->Iterations(30)->Unit(benchmark::kMillisecond);

void BurstOfFifty(benchmark::State& state) {
  Road& r = road();
  double beyond = 0;
  double configures = 0;
  int index = 1000;
  for (auto _ : state) {
    std::vector<Window> burst;
    // Every command first, then the answers: the windows open together.
    for (int i = 0; i < 50; ++i) {
      testing::Process& client = i % 2 ? *r.beta : *r.alpha;
      client.send(std::string("window\tgtk=") + (i % 2 ? kBeta : kAlpha) + "\ttitle=b" + std::to_string(index + i) +
                  "\tgeometry=250x150+" + std::to_string(10 * (i % 40)) + "+" + std::to_string(8 * (i % 40)));
    }
    for (int i = 0; i < 50; ++i) burst.push_back(r.mapped(i % 2 ? *r.beta : *r.alpha, i % 2 ? kBeta : kAlpha));
    index += 50;
    const auto lastShown = Clock::now();
    const auto placed = r.until([&] { return r.allPlaced(); });
    if (!placed) {
      state.SkipWithError("the burst was never placed");
      return;
    }
    beyond = ms(*placed - lastShown) - kWindowChangeMs;
    double total = 0;
    for (const Window& w : burst) total += r.configures[w.id];
    configures = total / 50;
    for (const Window& w : burst) r.close(w);
    r.until([] { return false; }, 700ms);
  }
  state.counters["burst_of_50_placed_ms_beyond_550ms_waits"] = beyond;
  state.counters["configures_per_window_in_burst"] = configures;
}
BENCHMARK(BurstOfFifty)->Iterations(3)->Unit(benchmark::kMillisecond);

void IdleCpu(benchmark::State& state) {
  Road& r = road();
  double percent = 0;
  for (auto _ : state) {
    const double before = r.cpuSeconds();
    const auto from = Clock::now();
    std::this_thread::sleep_for(60s);  // the program is left alone: that is what is measured
    percent = (r.cpuSeconds() - before) / std::chrono::duration<double>(Clock::now() - from).count() * 100;
  }
  state.counters["idle_cpu_percent_over_60s"] = percent;
  state.counters["rss_MiB_after"] = static_cast<double>(r.rssKiB()) / 1024.0;
}
BENCHMARK(IdleCpu)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
