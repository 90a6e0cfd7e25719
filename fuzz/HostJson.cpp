// The host's C functions that take JSON text from the library, on a small simulated desktop. The first
// byte picks the function; the rest is its text. No text may crash the host, and every answer must be
// JSON of the promised shape.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "Engine/MosaroEngine.h"
#include "Engine/MosaroInterface.h"
#include "Engine/NativeLog.h"
#include "FuzzCheck.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/VirtualMainLoop.h"

namespace {

using namespace mosaro;

std::string& logFolder() {
  static std::string folder;
  return folder;
}

struct Desktop {
  std::shared_ptr<platform::sim::VirtualMainLoop> loop = std::make_shared<platform::sim::VirtualMainLoop>();
  std::shared_ptr<platform::sim::SimPlatform> platform = std::make_shared<platform::sim::SimPlatform>(loop);

  // One screen, two applications (pids 501 and 502) with windows 11, 12 and 21.
  Desktop() {
    char folder[] = "/tmp/mosaro-fuzz-XXXXXX";
    if (::mkdtemp(folder)) {
      logFolder() = folder;
      host::NativeLog::shared().useFolder(logFolder());
      // The fuzzer ends with exit(), never through a destructor: take the folder away then.
      std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(logFolder(), ignored);
      });
    }
    platform::sim::SimScreen screen;
    screen.frame = platform::Rect::make(0, 0, 1440, 900);
    screen.menuBar = 25;
    auto& desktop = platform->desktop();
    desktop.addScreen(screen);
    for (std::int32_t pid : {501, 502}) {
      platform::sim::SimApp app;
      app.pid = pid;
      app.bundleId = "org.example.app" + std::to_string(pid);
      desktop.launch(app);
    }
    for (auto [pid, wid] : {std::pair{501, 11u}, std::pair{501, 12u}, std::pair{502, 21u}}) {
      platform::sim::SimWindow window;
      window.pid = pid;
      window.wid = wid;
      window.frame = platform::Rect::make(100, 100, 600, 400);
      desktop.openWindow(window);
    }
    host::MosaroEngine::install(platform);
    mosaro_init([](char* event) { mosaro_free(event); });
    loop->runPending();
  }
};

void expectJson(char* answer, bool object) {
  if (!answer) return;
  const auto parsed = nlohmann::json::parse(answer, nullptr, false);
  mosaro_free(answer);
  MOSARO_FUZZ_CHECK(!parsed.is_discarded(), "an answer that is not JSON");
  MOSARO_FUZZ_CHECK(object ? parsed.is_object() : parsed.is_array(), "an answer of another shape");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Desktop* desktop = new Desktop();  // one desktop for the whole run, never torn down
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 5) {
    case 0: mosaro_apply_moves(text.c_str()); break;
    case 1: mosaro_live_frames(text.c_str()); break;
    case 2: mosaro_prepare_glide(text.c_str()); break;
    case 3: expectJson(mosaro_window_minimums(text.c_str()), true); break;
    case 4: expectJson(mosaro_window_maximums(text.c_str()), true); break;
  }
  desktop->loop->runPending();
  desktop->loop->advance(std::chrono::seconds(1));
  mosaro_live_end();
  desktop->loop->runPending();
  return 0;
}
