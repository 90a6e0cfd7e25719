#include "EngineOnX11.h"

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
  loop->runPending();
}

void EngineOnX11::TearDown() {
  engine.reset();
  host::MosaroEngine::uninstall();
  if (loop) loop->runPending();
  platform.reset();
  host::NativeLog::shared().useFolder(std::nullopt);
}

bool EngineOnX11::pump(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return loop->scheduler().pumpUntil(done, timeout);
}

void EngineOnX11::settleDebounces() {
  loop->runPending();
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
  const bool seen = pump([&] {
    const auto windows = platform->desktop().windowsOf(xterm->pid());
    if (!windows.empty()) window = windows.front();
    return window != XCB_NONE;
  });
  EXPECT_TRUE(seen) << "xterm's window";
  return xterm;
}

}  // namespace mosaro::platform::x11
