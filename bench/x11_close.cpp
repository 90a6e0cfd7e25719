// A thousand windows of one client closing at once, on Xvfb with openbox: how long the main thread
// takes to hear them all gone, and the time its own work takes meanwhile. With MOSARO_ARRANGE_COUNT set,
// the backend talks to the server through the traffic counter and its requests per closed window are
// printed by kind (the counter's relay then adds to the times).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include <time.h>
#include <unistd.h>

#include "Process.h"
#include "XServer.h"
#include "arrange_probes.h"
#include "platform/sim/VirtualMainLoop.h"
#include "platform/x11/X11Platform.h"

namespace {

using namespace mosaro;
using Clock = std::chrono::steady_clock;

constexpr int windowCount = 1000;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The main thread's own time, apart from the waits for the server and the window manager.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void ThousandWindowsClose(benchmark::State& state) {
  testing::XServer server;
  const bool counted = std::getenv("MOSARO_ARRANGE_COUNT") != nullptr;
  const auto counter = counted ? std::make_unique<bench::XTrafficCounter>(server.display()) : nullptr;
  auto loop = std::make_shared<platform::sim::VirtualMainLoop>();
  std::string error;
  auto platform = platform::x11::X11Platform::open(loop, counter ? counter->display() : server.display(), error);
  if (!platform) throw std::runtime_error(error);
  auto& desktop = platform->desktop();
  double total = 0, longest = 0, cpu = 0, requests = 0;
  for (auto _ : state) {
    testing::Process::Options talk;
    talk.talk = true;
    auto client = server.start({MOSARO_X11_CLIENT}, talk);
    const auto pid = static_cast<std::int32_t>(client->pid());
    for (int i = 0; i < windowCount; ++i)
      client->send("window\ttitle=w" + std::to_string(i) + "\tgeometry=200x120+" + std::to_string((7 * i) % 900) + "+" +
                   std::to_string((5 * i) % 600));
    for (int i = 0; i < windowCount; ++i)
      if (!client->expect("window ", std::chrono::seconds(30))) throw std::runtime_error("no window from the client");
    if (!loop->scheduler().pumpUntil([&] { return desktop.windowsOf(pid).size() == windowCount; },
                                     std::chrono::seconds(120)))
      throw std::runtime_error("the thousand windows were never all known");
    client->send("quit");
    // Each turn runs what the loop has; the longest is how long links and the heartbeat wait.
    const auto begun = Clock::now();
    const std::uint64_t requestsBefore = platform->connection().requestCounter();
    const auto trafficBefore = counter ? counter->of(::getpid()) : bench::XTrafficCounter::Counts{};
    longest = cpu = 0;
    while (!desktop.windowsOf(pid).empty() && Clock::now() - begun < std::chrono::seconds(60)) {
      const double turn = threadCpuMs();
      loop->runPending();
      const double spent = threadCpuMs() - turn;
      cpu += spent;
      longest = std::max(longest, spent);
    }
    total = ms(Clock::now() - begun);
    requests = static_cast<double>(platform->connection().requestCounter() - requestsBefore);
    if (counter) {
      platform->connection().roundTrip();  // what was sent has passed the counter
      bench::tellKinds(platform->connection(), "per closed window", trafficBefore, counter->of(::getpid()), windowCount);
    }
    client->wait(std::chrono::seconds(5));
  }
  state.counters["thousand_closed_ms"] = total;
  state.counters["main_thread_cpu_ms"] = cpu;
  state.counters["x_requests"] = requests;
  state.counters["longest_turn_cpu_ms"] = longest;
}
BENCHMARK(ThousandWindowsClose)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
