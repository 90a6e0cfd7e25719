// Start-up with many drafts: a data folder whose drafts.json holds 20,000, 40,000 or 80,000 presets under
// edit (each a two-zone preset; the ten presets of config.json among them, the rest never kept), read,
// merged and started on the controller's scenario harness, everything on this one thread. Goal: linear,
// 80,000 drafts within 2 s. It prints the CPU time of the whole start, of the reader's part (read and
// decode the drafts, off the loop in the program) and of the rest, which the loop does, and how much the
// resident memory grew. Then one settings save of all those presets: the seconds of the loop's part (the
// copy it hands over) and of the writer's part (the text and the files, on the store's thread in the
// program), and the CPU time of both, which several threads share.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>
#include <string>
#include <string_view>

#include "Scenario.h"
#include "controller/MosaroController.h"
#include "json/Json.h"
#include "store/ConfigStore.h"

namespace {

using namespace mosaro;
using mosaro::testing::Json;
using mosaro::testing::Scenario;

// The process's CPU time: a large save copies and writes on several threads at once.
double cpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long residentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4;
}

// "P3" and the like, built by appending: g++ 12 at -O3 warns wrongly inside "literal" + std::string.
std::string numbered(std::string_view prefix, int i) {
  std::string out(prefix);
  out += std::to_string(i);
  return out;
}

Json presetNumbered(int i, const char* name) {
  return Scenario::preset(numbered("P", i), numbered(name, i),
                          {{numbered("org.example.app", i % 23)}, {numbered("org.example.app", (i + 7) % 23)}});
}

std::string draftsText(int count) {
  std::string text = "{";
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += '"';
    text += numbered("P", i);
    text += "\":";
    text += presetNumbered(i, "Draft ").dump();
  }
  return text + "}";
}

void StartWithDrafts(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<Json> kept;
  for (int i = 0; i < 10; ++i) kept.push_back(presetNumbered(i, "Kept "));
  const std::string config = Scenario::configText(kept);
  const std::string drafts = draftsText(count);
  double start = 0, read = 0, saveLoop = 0, saveWriter = 0, saveCpu = 0;
  long grown = 0;
  std::size_t presets = 0;
  for (auto _ : state) {
    {
      Scenario s;
      s.oneScreen();
      s.writeFile("config.json", config);
      s.writeFile("drafts.json", drafts);
      const long residentBefore = residentKiB();
      const double began = cpuSeconds();
      // The scenario's own start would check its invariants after every step, reading the files again;
      // the loop is run by hand instead.
      const Future<Done> done = s.c().start();
      s.loop.runPending();
      for (int i = 0; i < 1000 && !done.done(); ++i) s.loop.advance(std::chrono::milliseconds(10));
      start = done.done() ? cpuSeconds() - began : -1;
      grown = residentKiB() - residentBefore;
      presets = s.c().config.layouts.size();

      // The reader's part on its own: in the program it runs on the store's thread, off the loop.
      const double at = cpuSeconds();
      const Pending<std::vector<DraftPreset>> reading = s.store->loadDraftPresets();
      s.loop.runPending();
      read = reading.get().size() == static_cast<std::size_t>(count) ? cpuSeconds() - at : -1;

      const double saveAt = wallSeconds();
      const double saveCpuAt = cpuSeconds();
      const Completion saved = s.store->save(s.c().config, s.c().drafts.toJson());
      const double handedOver = wallSeconds();
      s.loop.runPending();
      saveLoop = handedOver - saveAt;
      saveWriter = saved.ready() && !saved.failed() ? wallSeconds() - handedOver : -1;
      saveCpu = cpuSeconds() - saveCpuAt;
    }
  }
  state.counters["drafts"] = count;
  state.counters["presets_after_start"] = static_cast<double>(presets);
  state.counters["start_cpu_s"] = start;
  state.counters["reader_cpu_s"] = read;
  state.counters["loop_cpu_s"] = start - read;
  state.counters["rss_grown_MiB"] = static_cast<double>(grown) / 1024.0;
  state.counters["save_loop_s"] = saveLoop;
  state.counters["save_writer_s"] = saveWriter;
  state.counters["save_cpu_s"] = saveCpu;
}
BENCHMARK(StartWithDrafts)->Arg(20000)->Arg(40000)->Arg(80000)->Iterations(1)->Unit(benchmark::kSecond);

// The watchdog the program started leaves its process group: it is found by the program's process id on
// its command line.
void endWatchdogOf(pid_t program) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream cmdline(entry.path() / "cmdline");
    std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    const auto first = args.find('\0');
    if (first == std::string::npos || args.substr(0, first).find("MosaroGuard") == std::string::npos) continue;
    const auto second = args.find('\0', first + 1);
    if (args.substr(first + 1, second - first - 1) != std::to_string(program)) continue;
    ::kill(static_cast<pid_t>(std::stol(entry.path().filename().string())), SIGKILL);
  }
}

// Seconds from SIGTERM, sent `after` the start, to the program's end; -1 when it did not end within 30 s.
double secondsToEnd(const std::string& home, std::chrono::milliseconds after) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("MOSARO_PLATFORM", "sim", 1);
    ::unsetenv("DISPLAY");
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execl(MOSARO_BINARY, MOSARO_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::this_thread::sleep_for(after);
  ::kill(pid, SIGTERM);
  const auto sent = std::chrono::steady_clock::now();
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) break;
    if (std::chrono::steady_clock::now() - sent > std::chrono::seconds(30)) {
      endWatchdogOf(pid);
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
}

void StopDuringStart(benchmark::State& state) {
  std::vector<Json> kept;
  for (int i = 0; i < 10; ++i) kept.push_back(presetNumbered(i, "Kept "));
  const std::string config = Scenario::configText(kept);
  const std::string drafts = draftsText(static_cast<int>(state.range(0)));
  const std::string root = std::filesystem::temp_directory_path() / ("bench-drafts-" + std::to_string(::getpid()));
  double longest = 0;
  for (auto _ : state) {
    for (const int ms : {250, 500, 1000, 1500, 2000, 2500, 3000, 4000}) {
      std::filesystem::remove_all(root);
      const std::filesystem::path folder = std::filesystem::path(root) / "Library/Application Support/Mosaro";
      std::filesystem::create_directories(folder);
      std::ofstream(folder / "config.json") << config;
      std::ofstream(folder / "drafts.json") << drafts;
      std::ofstream(folder / "account.json") << R"({"onboarding":"done"})";
      const double took = secondsToEnd(root, std::chrono::milliseconds(ms));
      state.counters["end_s_after_" + std::to_string(ms) + "ms"] = took;
      longest = std::max(longest, took < 0 ? 30.0 : took);
    }
  }
  std::filesystem::remove_all(root);
  state.counters["drafts"] = static_cast<double>(state.range(0));
  state.counters["longest_end_s"] = longest;
}
BENCHMARK(StopDuringStart)->Arg(80000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
