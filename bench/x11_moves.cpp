// Moving 20 windows of another process on Xvfb with openbox, the way the host does it: one frame
// after another through window access, each read back once the window manager placed it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Engine/AXWindows.h"
#include "Process.h"
#include "XServer.h"
#include "platform/sim/VirtualMainLoop.h"
#include "platform/x11/X11Platform.h"

namespace {

using namespace mosaro;
using platform::Rect;

constexpr int windowCount = 20;

// Members are destroyed in reverse order: the window access goes before the platform it was built
// on, the platform before the last hold on the loop here, and the client before the server it
// draws on.
struct World {
  testing::XServer server;
  std::unique_ptr<testing::Process> client;
  std::shared_ptr<platform::sim::VirtualMainLoop> loop = std::make_shared<platform::sim::VirtualMainLoop>();
  std::shared_ptr<platform::x11::X11Platform> platform;
  std::unique_ptr<host::AXWindows> windows;
  std::int32_t pid = 0;
  std::vector<std::uint32_t> wids;

  World() {
    testing::Process::Options talk;
    talk.talk = true;
    client = server.start({MOSARO_X11_CLIENT}, talk);
    pid = static_cast<std::int32_t>(client->pid());
    for (int i = 0; i < windowCount; ++i) {
      client->send("window\ttitle=w" + std::to_string(i) + "\tgeometry=200x150+" + std::to_string(20 * i) + "+" +
                   std::to_string(15 * i));
      // Waiting for each answer before sending the next window keeps wids in the order of i, which
      // the benchmark relies on to pair a window with its frame.
      if (auto id = client->expect("window ", std::chrono::seconds(10))) wids.push_back(std::stoul(*id));
    }
    std::string error;
    platform = platform::x11::X11Platform::open(loop, server.display(), error);
    if (!platform) throw std::runtime_error(error);
    // The desktop's list of windows is awaited here, by running the loop, so that finding them
    // does not fall into the first timed batch.
    loop->scheduler().pumpUntil([&] { return platform->desktop().windowsOf(pid).size() == wids.size(); },
                                std::chrono::seconds(10));
    windows = std::make_unique<host::AXWindows>(*platform);
  }

  // Two tilings of a 1920 x 1080 screen into 5 x 4 cells, the second shifted, so that every batch moves
  // and resizes every window.
  std::vector<Rect> layout(int round) const {
    std::vector<Rect> frames;
    const double w = 1920.0 / 5, h = 1080.0 / 4, shift = round % 2 ? 10 : 0;
    // Window 7 is in column 2, row 1: 384 x 270 at (768, 270) in even rounds, 364 x 260 at (778,
    // 280) in odd ones.
    for (int i = 0; i < windowCount; ++i)
      frames.push_back(Rect::make((i % 5) * w + shift, (i / 5) * h + shift, w - 2 * shift, h - shift));
    return frames;
  }
};

// Built on the first call and kept until the program exits, so repeated runs of the benchmark
// function share one server and client.
World& world() {
  static World w;
  return w;
}

// Sorts its own copy and truncates the index: of 60 samples, 0.95 gives 56.05 and so the 57th
// smallest. There must be at least one sample, since size() - 1 wraps on an empty vector.
double percentile(std::vector<double> samples, double p) {
  std::sort(samples.begin(), samples.end());
  return samples[static_cast<std::size_t>(p * (samples.size() - 1))];
}

void BatchOfTwentyMoves(benchmark::State& state) {
  World& w = world();
  std::vector<double> perWindowMs;
  std::uint64_t moves = 0, requests = 0, windowsMoved = 0;
  int round = 0;
  for (auto _ : state) {
    const auto frames = w.layout(round++);
    const std::uint64_t movesBefore = w.platform->desktop().mover().moveRequests();
    const std::uint64_t requestsBefore = w.platform->connection().requestCounter();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < windowCount; ++i) w.windows->setFrame(w.pid, w.wids[static_cast<std::size_t>(i)], frames[static_cast<std::size_t>(i)]);
    const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    requests += w.platform->connection().requestCounter() - requestsBefore - 1;
    moves += w.platform->desktop().mover().moveRequests() - movesBefore;
    windowsMoved += windowCount;
    // One sample is a batch's mean over its 20 windows, so the percentiles compare batches and a
    // single slow window is averaged out.
    perWindowMs.push_back(elapsed / windowCount);
    // Events left over from the batch are handled between rounds, outside both the library's
    // timing and the elapsed time taken above.
    state.PauseTiming();
    w.loop->runPending();
    state.ResumeTiming();
  }
  state.counters["p50_ms_per_window"] = percentile(perWindowMs, 0.5);
  state.counters["p95_ms_per_window"] = percentile(perWindowMs, 0.95);
  state.counters["move_requests_per_window"] = double(moves) / double(windowsMoved);
  state.counters["x_requests_per_window"] = double(requests) / double(windowsMoved);
}
BENCHMARK(BatchOfTwentyMoves)->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace
