/*
 * Builds the simulated world a host test runs in, takes it down again, and collects the events the
 * engine delivers. The engine, the log folder and the event list are shared by the whole process,
 * so the constructor and the destructor both reset them to keep tests apart.
 */
#include "HostFixture.h"

#include <fstream>

#include "Engine/MosaroInterface.h"
#include "Engine/NativeLog.h"

namespace mosaro::host::testing {

std::mutex EventSink::mutex_;
std::vector<std::string> EventSink::events_;

void EventSink::callback(char* text) {
  {
    // Events may be emitted from several threads, so the list is guarded; the text is copied in
    // before it is freed.
    std::lock_guard lock(mutex_);
    events_.emplace_back(text);
  }
  mosaro_free(text);
}

std::vector<std::string> EventSink::take() {
  std::lock_guard lock(mutex_);
  // Hands over the list and leaves an empty one in a single locked step, so no event is lost or
  // returned twice.
  return std::exchange(events_, {});
}

void EventSink::clear() { take(); }

HostTest::HostTest() {
  // Comes before the engine is installed, so that its first lines already go to the temporary
  // folder.
  NativeLog::shared().useFolder(temp.path() + "/Library/Application Support/Mosaro");
  EventSink::clear();
  loop = std::make_shared<platform::sim::VirtualMainLoop>();
  platform = std::make_shared<platform::sim::SimPlatform>(loop);
  platform::sim::SimScreen screen;
  screen.frame = Rect::make(0, 0, 1440, 900);
  screen.menuBar = 25;
  desktop().addScreen(screen);
  MosaroEngine::install(platform);
  engine = MosaroEngine::shared();
  loop->runPending();
}

HostTest::~HostTest() {
  // The fixture lets go of its own reference before the uninstall; the loop then runs what is
  // still queued while the platform exists.
  engine.reset();
  MosaroEngine::uninstall();
  loop->runPending();
  NativeLog::shared().useFolder(std::nullopt);
  EventSink::clear();
}

std::int32_t HostTest::launch(const std::string& bundle, const std::string& name, Duration age) {
  SimApp app;
  // An empty bundle keeps the default of SimApp.
  if (!bundle.empty()) app.bundleId = bundle;
  app.name = name;
  app.launchDate = loop->wallNow() - age;
  return desktop().launch(app);
}

std::uint32_t HostTest::open(std::int32_t pid, Rect frame, const std::string& title) {
  SimWindow window;
  window.pid = pid;
  window.frame = frame;
  window.title = title;
  return desktop().openWindow(window);
}

std::string HostTest::logPath() const { return NativeLog::shared().path(); }

std::vector<std::string> HostTest::logLines() const {
  std::ifstream file(logPath());
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

}  // namespace mosaro::host::testing
