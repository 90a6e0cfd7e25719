// Solving a preset for a screen's windows: a desktop-sized case (20 windows, 8 zones, some stacking)
// and a crowded one (1000 windows, 64 zones). Goals: a median of at most 3 µs and 1 ms. Each also
// counts the heap allocations of one solve (the answer's own copies of the windows among them), which
// once took a third of the time.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "model/Layout.h"
#include "model/LayoutSolver.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

// Every allocation of this program is counted; the solver's are those made inside one solve. Kept out
// of line, so that the compiler never pairs an inlined free() with a new expression.
[[gnu::noinline]] void* operator new(std::size_t size) {
  // One thread allocates here: a plain add, not a locked one, keeps the count from slowing the solve.
  allocations.store(allocations.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace mosaro;

// `rows` × `columns` zones, zone i taking application "app.i"; every third zone also takes its
// neighbour's application for windows titled "Report" (so that titles and shared applications are
// exercised as well as plain zones).
Layout gridPreset(int rows, int columns) {
  std::vector<NodePtr> rowNodes;
  int index = 0;
  for (int r = 0; r < rows; ++r) {
    std::vector<NodePtr> zones;
    for (int c = 0; c < columns; ++c, ++index) {
      ZoneFields fields{.weight = 1.0 + (index % 3) * 0.5, .apps = {"app." + std::to_string(index)}};
      if (index % 3 == 2) {
        const std::string shared = "app." + std::to_string(index - 1);
        fields.apps.push_back(shared);
        fields.titles.set(shared, "Report");
      }
      if (index % 4 == 1) fields.places.set(fields.apps.front(), WindowPlace(0.1, 0, 0.9, 1));
      zones.push_back(ZoneNode::make(std::move(fields)));
    }
    rowNodes.push_back(SplitNode::make(SplitAxis::row, std::move(zones)));
  }
  return Layout("Bench", SplitNode::make(SplitAxis::column, std::move(rowNodes)));
}

std::vector<WindowInfo> windowsFor(int count, int zones) {
  std::vector<WindowInfo> windows;
  for (int i = 0; i < count; ++i) {
    WindowInfo w;
    w.pid = 500 + i % zones;
    w.wid = 10000 - i;
    w.bundle = "app." + std::to_string(i % zones);
    w.app = "Application " + std::to_string(i % zones);
    w.title = (i % 5 == 0 ? "Report for the quarter " : "Document number ") + std::to_string(i);
    w.frame = Bounds(10, 10, 800, 600);
    windows.push_back(std::move(w));
  }
  return windows;
}

AppMinimumFn minimums() {
  std::map<std::string, MinSize> table{{"app.0", MinSize(500, 300)}, {"app.5", MinSize(300, 700)}};
  return [table](const std::string& bundle) -> std::optional<MinSize> {
    const auto found = table.find(bundle);
    return found == table.end() ? std::nullopt : std::optional<MinSize>(found->second);
  };
}

void solve(benchmark::State& state, int rows, int columns, int windowCount) {
  const Layout preset = gridPreset(rows, columns);
  const std::vector<WindowInfo> windows = windowsFor(windowCount, rows * columns);
  const AppMinimumFn appMinimum = minimums();
  const Bounds visible(0, 25, 2560, 1415);
  for (auto _ : state) benchmark::DoNotOptimize(solveLayout(preset, visible, windows, appMinimum));
  const long before = allocations.load();
  benchmark::DoNotOptimize(solveLayout(preset, visible, windows, appMinimum));
  state.counters["heap_allocations_per_solve"] = static_cast<double>(allocations.load() - before);
}

void Solve20WindowsIn8Zones(benchmark::State& state) { solve(state, 2, 4, 20); }
BENCHMARK(Solve20WindowsIn8Zones)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void Solve1000WindowsIn64Zones(benchmark::State& state) { solve(state, 8, 8, 1000); }
BENCHMARK(Solve1000WindowsIn64Zones)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
