/*
 * Sets up the engine on the X11 platform for each test and gathers the events it sends. The engine
 * calls collect(), which stores each event in a static list under a mutex; takeEvents() empties
 * that list, and nextEvent() searches it while pumping the loop. Tests must pump, as the loop's
 * tasks run only then. TearDown takes the engine apart before the platform it runs on.
 */
#include "EngineOnX11.h"

#include <algorithm>

#include "Engine/MosaroInterface.h"
#include "Engine/NativeLog.h"
#include "platform/x11/WindowFacts.h"

namespace mosaro::platform::x11 {

void EngineOnX11::SetUp() {
  OnXServer::SetUp();
  host::NativeLog::shared().useFolder(temp.path() + "/Library/Application Support/Mosaro");
  loop = std::make_shared<sim::VirtualMainLoop>();
  std::string error;
  platform = X11Platform::open(loop, server().display(), error);
  ASSERT_TRUE(platform) << error;
  host::MosaroEngine::install(platform);
  engine = host::MosaroEngine::shared();
  // The event list is static, so leftovers of the test before are dropped before the callback is
  // registered.
  takeEvents();
  mosaro_init(&EngineOnX11::collect);
  loop->runPending();
}

// Owns the text and frees it outside the lock. Parsing does not throw: malformed text is stored as
// a discarded value, which nextEvent passes over because it is no object.
void EngineOnX11::collect(char* text) {
  {
    std::lock_guard lock(eventsMutex_);
    events_.push_back(nlohmann::json::parse(text, nullptr, false));
  }
  mosaro_free(text);
}

std::vector<nlohmann::json> EngineOnX11::takeEvents() {
  std::lock_guard lock(eventsMutex_);
  return std::exchange(events_, {});
}

// Events after the match stay in buffered_ for the next call: with apps, desktop and trust
// waiting, asking for desktop drops apps and keeps trust. On a timeout the answer is empty and
// nothing is dropped.
std::optional<nlohmann::json> EngineOnX11::nextEvent(const std::string& type) {
  std::optional<nlohmann::json> found;
  pump([&] {
    for (auto& e : takeEvents()) buffered_.push_back(std::move(e));
    const auto it = std::find_if(buffered_.begin(), buffered_.end(),
                                 [&](const nlohmann::json& e) { return e.is_object() && e.value("type", "") == type; });
    if (it == buffered_.end()) return false;
    found = *it;
    buffered_.erase(buffered_.begin(), it + 1);
    return true;
  });
  return found;
}

void EngineOnX11::TearDown() {
  // By now the test has ended its program; what the sanitizers found in it (or in its watchdog, or in a
  // program the watchdog started again) fails the test.
  const std::string reports = sanitizerLog().reports();
  EXPECT_TRUE(reports.empty()) << reports;
  // Unregisters the callback first, so that nothing is collected while the engine goes.
  mosaro_init(nullptr);
  engine.reset();
  host::MosaroEngine::uninstall();
  // Tasks still queued run while the platform exists, since they may use it.
  if (loop) loop->runPending();
  platform.reset();
  host::NativeLog::shared().useFolder(std::nullopt);
}

bool EngineOnX11::pump(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return loop->scheduler().pumpUntil(done, timeout);
}

void EngineOnX11::settleDebounces() {
  loop->runPending();
  // The clock is virtual, so these two seconds cost no waiting.
  loop->advance(std::chrono::seconds(2));
}

nlohmann::json EngineOnX11::windowsJson() {
  char* text = mosaro_windows();
  if (!text) return nullptr;
  auto parsed = nlohmann::json::parse(text);
  mosaro_free(text);
  return parsed;
}

nlohmann::json EngineOnX11::windowsOf(std::int32_t pid) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& w : windowsJson())
    if (w["pid"] == pid) out.push_back(w);
  return out;
}

std::unique_ptr<testing::Process> EngineOnX11::startXterm(xcb_window_t& window) {
  auto xterm = server().start({testing::findProgram("xterm"), "-geometry", "80x24+40+40"});
  window = XCB_NONE;
  // xterm makes its window itself, so the id is found through its pid. It stays XCB_NONE on a
  // timeout.
  const bool seen = pump([&] {
    const auto windows = platform->desktop().windowsOf(xterm->pid());
    if (!windows.empty()) window = windows.front();
    return window != XCB_NONE;
  });
  EXPECT_TRUE(seen) << "xterm's window";
  return xterm;
}

mosaro::testing::SanitizerLog EngineOnX11::sanitizerLog() const {
  return mosaro::testing::SanitizerLog(temp.path() + "/sanitizer");
}

std::unique_ptr<mosaro::testing::ChildProcess> EngineOnX11::startProgram(const std::string& home) {
  std::vector<std::string> env = server().env();
  env.push_back("HOME=" + home);
  env.push_back("XDG_RUNTIME_DIR=" + home);
  env.push_back("MOSARO_PLATFORM=");
  env.push_back("QT_QPA_PLATFORM=xcb");
  const auto sanitizer = sanitizerLog().env();
  env.insert(env.end(), sanitizer.begin(), sanitizer.end());
  auto program = std::make_unique<mosaro::testing::ChildProcess>(std::vector<std::string>{MOSARO_BINARY}, env);
  // Waits for the lines in this order, up to 30 seconds for each.
  for (const char* line : {"Mosaro: running on x11", "library started"}) {
    if (!program->waitForError(line, std::chrono::seconds(30))) {
      ADD_FAILURE() << "no \"" << line << "\": " << program->errorOutput();
      return nullptr;
    }
  }
  return program;
}

}  // namespace mosaro::platform::x11
