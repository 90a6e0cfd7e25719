// The views' work for one notification of the controller, on the scenario harness offscreen: a sync of
// the panel and of the editor's Presets page, their layout and a paint into an image, with 50 presets of
// 8 zones, once with nothing changed and once with a shown preset renamed, and a pointer move over the
// shown preset's canvas. Goal: under 8 ms each at the
// 95th percentile (one frame at 120 Hz). It also prints the time to open each view, and the widget count
// and resident memory over 1,000 rebuilds after a warm-up, neither of which may grow. A big library of
// 1,000 presets of 40 zones, named with 200 characters, has both views rebuilt with a preset renamed,
// to watch how the work grows with the library (no goal is set for it).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Scenario.h"
#include "controller/MosaroController.h"
#include "ui/editor/EditorView.h"
#include "ui/editor/LayoutCanvas.h"
#include "ui/editor/LayoutEditor.h"
#include "ui/kit/Animation.h"
#include "ui/kit/Theme.h"
#include "ui/panel/PanelView.h"
#include "ui/views/ControllerView.h"

namespace {

// "P3" and the like, built by appending: g++ 12 at -O3 warns wrongly inside "literal" + std::string.
std::string numbered(std::string_view prefix, int i) {
  std::string out(prefix);
  out += std::to_string(i);
  return out;
}

using namespace mosaro;
using mosaro::testing::Json;
using mosaro::testing::Scenario;
using Clock = std::chrono::steady_clock;

QApplication& application() {
  static int argc = 1;
  static char name[] = "ui_rebuild";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "1");
    auto* made = new QApplication(argc, argv);
    for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
      QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/") + QLatin1String(face));
    }
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 13));
    kit::setAnimationsEnabled(false);
    kit::Theme::setAppearance(Appearance::light);
    return made;
  }();
  return *app;
}

// How many presets of how many zones, and how long their names are (0: "Preset N").
struct Library {
  int presets = 50;
  int zones = 8;
  std::size_t nameLength = 0;
};

// Presets of zones in a row, each zone with an application of its own.
std::string config(const Library& library) {
  std::vector<Json> presets;
  for (int p = 0; p < library.presets; ++p) {
    std::vector<std::vector<std::string>> zones;
    for (int z = 0; z < library.zones; ++z) zones.push_back({numbered("org.example.app", (p + z) % 23)});
    std::string name = numbered("Preset ", p);
    while (name.size() < library.nameLength) name += " Arbeitsplatz";
    if (library.nameLength > 0) name.resize(library.nameLength);
    Json preset = Scenario::preset(numbered("P", p), name, zones);
    presets.push_back(preset);
  }
  return Scenario::configText(presets);
}

// A big library: a thousand presets of 40 zones with names of 200 characters.
const Library kBigLibrary{1000, 40, 200};

// A started controller with a view of it in a window of `size`.
struct Bench {
  bool appReady = (application(), true);
  Scenario s;
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  ui::ControllerView* view = nullptr;
  QImage image;

  Bench(const std::function<ui::ControllerView*(MosaroController&, QWidget*)>& make, QSize size,
        const Library& library = {}) {
    s.oneScreen();
    s.writeFile("config.json", config(library));
    s.start();
    s.c().activeLayouts.set("S1", "P0");
    image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    window->resize(size);
    const auto began = Clock::now();
    view = make(s.c(), window.get());
    view->resize(size);
    rebuild();
    openedMs = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
  }
  ~Bench() { window.reset(); }

  // One notification through sync and layout, then a paint of the whole view. With `renamed`, the
  // notification follows a new name of that preset (only the views' work is measured, not the
  // controller's saving).
  void rebuild(const char* renamed = nullptr) {
    if (renamed) s.c().layoutById(renamed)->name = numbered("Preset ", ++serial);
    s.c().notify();
    s.loop.runPending();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view->render(&painter);
  }

  double openedMs = 0;
  int serial = 0;
};

// CPU time of this thread, which other programs on a busy machine do not stretch.
double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_nsec) / 1e6;
}

long residentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4;
}

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t index = std::min(values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size())));
  return values[index];
}

void rebuildBenchmark(benchmark::State& state, const std::function<ui::ControllerView*(MosaroController&, QWidget*)>& make,
                      QSize size, const char* what, const char* renamed, const Library& library = {}) {
  Bench bench(make, size, library);
  // A big library's rebuilds take long: fewer of them warm up and check growth.
  const bool big = library.presets > 100;
  for (int i = 0; i < (big ? 10 : 100); ++i) bench.rebuild(renamed);  // caches of fonts, glyphs and pixmaps fill up
  const std::size_t widgetsBefore = bench.view->findChildren<QWidget*>().size();
  const long residentBefore = residentKiB();
  std::vector<double> times, cpuTimes;
  for (auto _ : state) {
    const auto began = Clock::now();
    const double cpuBegan = threadCpuMs();
    bench.rebuild(renamed);
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    cpuTimes.push_back(threadCpuMs() - cpuBegan);
    state.SetIterationTime(seconds);
    times.push_back(seconds * 1000);
  }
  // 1,000 more rebuilds (100 for a big library): neither the widgets nor the memory may grow.
  const int more = big ? 100 : 1000;
  for (int i = 0; i < more; ++i) bench.rebuild(renamed);
  const std::size_t widgetsAfter = bench.view->findChildren<QWidget*>().size();
  const long residentAfter = residentKiB();
  state.counters["p95_ms"] = percentile(times, 0.95);
  state.counters["median_ms"] = percentile(times, 0.5);
  state.counters["p95_cpu_ms"] = percentile(cpuTimes, 0.95);
  state.counters["open_ms"] = bench.openedMs;
  state.counters["widgets"] = static_cast<double>(widgetsAfter);
  state.counters["widgets_grown"] = static_cast<double>(widgetsAfter) - static_cast<double>(widgetsBefore);
  state.counters["rss_grown_kib"] = static_cast<double>(residentAfter - residentBefore);
  std::printf("%s%s: open %.2f ms, rebuild median %.3f ms, p95 %.3f ms (thread CPU %.3f ms), widgets %zu -> %zu, resident %ld -> %ld KiB over %d rebuilds\n",
              what, renamed ? ", a preset renamed" : "", bench.openedMs, percentile(times, 0.5),
              percentile(times, 0.95), percentile(cpuTimes, 0.95), widgetsBefore, widgetsAfter, residentBefore, residentAfter,
              more);
}

ui::ControllerView* makePanel(MosaroController& c, QWidget* parent) { return new ui::PanelView(c, parent); }
ui::ControllerView* makeEditor(MosaroController& c, QWidget* parent) { return new ui::EditorView(c, parent); }
const QSize kPanelSize(ui::PanelView::kWidth, 760);
const QSize kEditorSize(1200, 780);

void BM_PanelRebuild(benchmark::State& state) { rebuildBenchmark(state, makePanel, kPanelSize, "panel", nullptr); }
// P1 is the first of the panel's rows; P0, active on the screen, is the one the editor shows.
void BM_PanelRebuildRenamed(benchmark::State& state) { rebuildBenchmark(state, makePanel, kPanelSize, "panel", "P1"); }
void BM_PresetsPageRebuild(benchmark::State& state) {
  rebuildBenchmark(state, makeEditor, kEditorSize, "presets page", nullptr);
}
void BM_PresetsPageRebuildRenamed(benchmark::State& state) {
  rebuildBenchmark(state, makeEditor, kEditorSize, "presets page", "P0");
}
void BM_PanelRebuildBigLibrary(benchmark::State& state) {
  rebuildBenchmark(state, makePanel, kPanelSize, "panel of 1,000 presets", "P1", kBigLibrary);
}
void BM_PresetsPageRebuildBigLibrary(benchmark::State& state) {
  rebuildBenchmark(state, makeEditor, kEditorSize, "presets page of 1,000 presets", "P0", kBigLibrary);
}

// One pointer move over the shown preset's canvas: the grip under it found afresh from the preset, the
// hover and cursor updated, and the canvas painted. The pointer crosses the seams in steps of 3 pixels.
void BM_CanvasPointerMove(benchmark::State& state) {
  Bench bench(makeEditor, kEditorSize);
  auto* editor = static_cast<ui::EditorView*>(bench.view);
  ui::LayoutCanvas* canvas = editor->layoutEditor()->canvas();
  QImage image(canvas->size(), QImage::Format_ARGB32_Premultiplied);
  const QPointF origin = canvas->origin();
  const double width = canvas->fit().width;
  const double y = origin.y() + canvas->fit().height / 2;
  double x = 0;
  std::vector<double> times;
  for (auto _ : state) {
    x = x + 3 > width ? 0 : x + 3;
    const QPointF at(origin.x() + x, y);
    const auto began = Clock::now();
    QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &move);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    canvas->render(&painter);
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    state.SetIterationTime(seconds);
    times.push_back(seconds * 1000);
  }
  state.counters["p95_ms"] = percentile(times, 0.95);
  state.counters["median_ms"] = percentile(times, 0.5);
  std::printf("canvas pointer move: median %.3f ms, p95 %.3f ms\n", percentile(times, 0.5), percentile(times, 0.95));
}

BENCHMARK(BM_PanelRebuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_PanelRebuildRenamed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_PresetsPageRebuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_PresetsPageRebuildRenamed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_PanelRebuildBigLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_PresetsPageRebuildBigLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_CanvasPointerMove)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1000);

}  // namespace
