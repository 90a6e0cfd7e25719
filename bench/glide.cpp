// An "arrange" glide of 8 windows of another process on Xvfb with openbox, the way the program does it:
// pictures taken ahead with mosaro_prepare_glide, then the batch through mosaro_apply_moves. Reports the
// frames painted per second during the glide, the time from the call to the first painted frame, and the
// bytes held by pictures at the peak and once the glide has returned.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "Animation/Overlay.h"
#include "Animation/WindowAnimator.h"
#include "Engine/MosaroEngine.h"
#include "Engine/MosaroInterface.h"
#include "Engine/NativeLog.h"
#include "Process.h"
#include "XServer.h"
#include "platform/qt/QtMainLoop.h"
#include "platform/x11/X11Platform.h"
#include "support/ChildProcess.h"

namespace {

using namespace mosaro;
using platform::Rect;
using Clock = std::chrono::steady_clock;

// Runs the same eight client windows through six batches and averages what the overlay and the
// picture service recorded. One World, built on first use, keeps the X server, the application,
// the client and the engine alive across the rounds. Each round waits for the pictures, clears the
// records, sends a batch and pumps Qt's event loop until a "placed" event raises the shared
// counter. That counter is the only signal that a batch has finished, so the callback must be
// installed before the first round.
constexpr int windowCount = 8;

// Held both where the callback raises the count and where the benchmark reads it, so the count
// stays right whichever thread delivers the event.
std::mutex eventsMutex;
int placed = 0;

void collect(char* text) {
  // With exceptions off, malformed text gives a discarded value, which is no object and so is not
  // counted.
  const auto event = nlohmann::json::parse(text, nullptr, false);
  // The parsed value holds its own copies, so the text can be released here, but not before the
  // parse.
  mosaro_free(text);
  std::lock_guard lock(eventsMutex);
  if (event.is_object() && event.value("type", "") == "placed") ++placed;
}

int placedSoFar() {
  std::lock_guard lock(eventsMutex);
  return placed;
}

// Members are destroyed in reverse order, so the server outlives the application and the client
// that are connected to it.
struct World {
  mosaro::testing::TempDir home;
  testing::XServer server;
  std::unique_ptr<QApplication> app;
  std::unique_ptr<testing::Process> client;
  std::shared_ptr<platform::QtMainLoop> loop;
  std::shared_ptr<platform::x11::X11Platform> platform;
  std::shared_ptr<host::MosaroEngine> engine;
  std::int32_t pid = 0;
  std::vector<std::uint32_t> wids;

  World() {
    host::NativeLog::shared().useFolder(home.path());
    for (const std::string& entry : server.env()) {
      // Split at the first '=', so a value may hold more of them: "DISPLAY=:7" gives the name
      // "DISPLAY" and the value ":7". This has to precede the QApplication, which connects to the
      // display when it is constructed.
      const auto eq = entry.find('=');
      setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // QApplication keeps a reference to argc and uses argv for as long as it lives, hence the
    // statics.
    static int argc = 1;
    static char name[] = "bench-glide";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);

    testing::Process::Options talk;
    talk.talk = true;
    client = server.start({MOSARO_X11_CLIENT}, talk);
    pid = static_cast<std::int32_t>(client->pid());
    static const char* colours[] = {"d9534f", "5cb85c", "428bca", "f0ad4e", "9b59b6", "1abc9c", "e67e22", "34495e"};
    // Window 7 starts at 1320,500 and ends at 1720,800, so the whole staircase fits on a 1920 x
    // 1080 screen.
    for (int i = 0; i < windowCount; ++i) {
      client->send("window\tgeometry=400x300+" + std::to_string(60 + 180 * i) + "+" + std::to_string(80 + 60 * i) +
                   "\tcolour=" + colours[i]);
      if (auto id = client->expect("window ", std::chrono::seconds(10))) wids.push_back(static_cast<std::uint32_t>(std::stoul(*id)));
    }
    loop = std::make_shared<platform::QtMainLoop>();
    std::string error;
    platform = platform::x11::X11Platform::open(loop, server.display(), error);
    if (!platform) throw std::runtime_error(error);
    host::MosaroEngine::install(platform);
    engine = host::MosaroEngine::shared();
    mosaro_init(&collect);
    // The first batch must not name windows that the platform does not list yet.
    until([&] { return platform->desktop().windowsOf(pid).size() == wids.size(); });
  }

  // The callback goes first and the platform last; the events still queued run in between, while
  // the platform and the application both exist.
  ~World() {
    mosaro_init(nullptr);
    engine.reset();
    host::MosaroEngine::uninstall();
    QCoreApplication::processEvents();
    platform.reset();
    host::NativeLog::shared().useFolder(std::nullopt);
  }

  // The log's last line about a glide, without its date.
  std::string lastGlide() const {
    std::ifstream file(host::NativeLog::shared().path());
    std::string last;
    // Later matches replace earlier ones. The 7 skips " +0000 " with both its spaces, so the
    // result begins at "glide"; it stays empty when no line matches.
    for (std::string line; std::getline(file, line);)
      if (const auto at = line.find(" +0000 glide"); at != std::string::npos) last = line.substr(at + 7);
    return last;
  }

  animation::WindowAnimator& animator() { return dynamic_cast<animation::WindowAnimator&>(*engine->animator); }

  // Tests the condition before it waits, so one that already holds returns at once. The 2 ms timer
  // wakes the loop even when nothing else happens; without it, WaitForMoreEvents could block past
  // the deadline.
  void until(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (Clock::now() > deadline) throw std::runtime_error("the glide did not end");
      QTimer::singleShot(2, [] {});
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
  }

  // Two tilings of the 1920 x 1080 screen into 4 x 2 cells, so that every batch moves and resizes.
  std::string batch(int round) const {
    nlohmann::json moves = nlohmann::json::array(), order = nlohmann::json::array(), outlines = nlohmann::json::array();
    const double w = 1920.0 / 4, h = 1080.0 / 2;
    for (int i = 0; i < windowCount; ++i) {
      // Odd rounds reverse the cells: window 0 goes from cell 0 at 0,0 to cell 7 at 1440,540, and
      // back in the next round.
      const int cell = round % 2 ? windowCount - 1 - i : i;
      // The division is between integers and gives the row: cell 6 is column 2, row 1, so x is 960
      // and y is 540.
      const Rect r = Rect::make((cell % 4) * w, (cell / 4) * h, w, h);
      moves.push_back({pid, wids[static_cast<std::size_t>(i)], r.origin.x, r.origin.y, r.size.width, r.size.height});
      order.push_back(wids[static_cast<std::size_t>(i)]);
      outlines.push_back({r.origin.x, r.origin.y, r.size.width, r.size.height});
    }
    return nlohmann::json{{"moves", moves}, {"arrange", {{"order", order}, {"outlines", outlines}}}}.dump();
  }
};

// Built at the first call rather than at program start, and then shared, so set-up is not repeated
// for each round.
World& world() {
  static World w;
  return w;
}

void ArrangeGlideOfEight(benchmark::State& state) {
  World& w = world();
  platform::PictureService& pictures = *w.platform->pictures();
  const std::string wids = nlohmann::json(w.wids).dump();
  std::vector<double> fps, firstFrameMs;
  double peakBytes = 0, leftBytes = 0;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    mosaro_prepare_glide(wids.c_str());
    w.until([&] { return w.animator().prepared.has_value(); });
    pictures.resetPeak();
    animation::Overlay::resetPaintRecord();
    // Read before the call, so an event that arrives while mosaro_apply_moves is still running
    // also ends the wait.
    const int before = placedSoFar();
    const std::string request = w.batch(round++);
    state.ResumeTiming();

    const auto called = Clock::now();
    mosaro_apply_moves(request.c_str());
    w.until([&] { return placedSoFar() > before; });

    state.PauseTiming();
    const auto& paints = animation::Overlay::paintRecord();
    // A rate needs two frames, because n frames span n - 1 intervals: 31 frames over 0.5 s make 60
    // per second. Rounds with fewer add to neither average.
    if (paints.first && paints.last && paints.frames > 1) {
      firstFrameMs.push_back(std::chrono::duration<double, std::milli>(*paints.first - called).count());
      fps.push_back(static_cast<double>(paints.frames - 1) / std::chrono::duration<double>(*paints.last - *paints.first).count());
    }
    // The byte counters keep the worst round, not the mean, so a single round that leaves pictures
    // behind still shows.
    peakBytes = std::max(peakBytes, static_cast<double>(pictures.peakBytes()));
    leftBytes = std::max(leftBytes, static_cast<double>(pictures.bytesHeld()));
    state.ResumeTiming();
  }
  const auto mean = [](const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
  };
  state.counters["frames_per_s"] = mean(fps);
  state.counters["first_frame_ms"] = mean(firstFrameMs);
  state.counters["picture_MiB_peak"] = peakBytes / (1024.0 * 1024.0);
  state.counters["picture_bytes_after"] = leftBytes;
  state.SetLabel(w.lastGlide());
}
BENCHMARK(ArrangeGlideOfEight)->Iterations(6)->Unit(benchmark::kMillisecond);

}  // namespace
