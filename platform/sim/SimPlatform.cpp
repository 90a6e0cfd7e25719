#include "platform/sim/SimPlatform.h"

namespace mosaro::platform::sim {

SimPlatform::SimPlatform(std::shared_ptr<MainLoop> loop)
    : loop_(std::move(loop)),
      desktop_(std::make_unique<SimDesktop>(*loop_)),
      workspace_(*desktop_),
      accessibility_(*desktop_),
      windowServer_(*desktop_),
      screens_(*desktop_),
      input_(*desktop_),
      preferences_(*desktop_),
      facts_(*desktop_),
      spaces_(*desktop_),
      constraints_(*desktop_) {}

SimPlatform::~SimPlatform() = default;

void furnishStandardDesktop(SimDesktop& desktop) {
  SimScreen screen;
  screen.uuid = "37D8832A-2D66-02CA-B9F7-8F30A301B230";
  screen.name = "Built-in Display";
  screen.builtin = true;
  screen.frame = Rect::make(0, 0, 1440, 900);
  screen.menuBar = 25;
  screen.dock = 64;
  desktop.addScreen(screen);

  const auto app = [&](const char* bundle, const char* name) {
    SimInstalledApp installed;
    installed.path = std::string("/Applications/") + name + ".app";
    installed.bundleId = bundle;
    desktop.install(installed);
    SimApp a;
    a.bundleId = bundle;
    a.name = name;
    a.bundlePath = installed.path;
    return desktop.launch(a);
  };
  const std::int32_t notes = app("org.example.Notes", "Notes");
  const std::int32_t terminal = app("org.example.Terminal", "Terminal");
  SimWindow list;
  list.pid = notes;
  list.title = "Shopping list";
  list.frame = Rect::make(80, 60, 700, 500);
  list.minSize = {300, 200};
  desktop.openWindow(list);
  SimWindow shell;
  shell.pid = terminal;
  shell.title = "bash";
  shell.frame = Rect::make(400, 200, 724, 458);
  shell.minSize = {100, 50};
  shell.sizeStep = {7, 16};
  const std::uint32_t shellWid = desktop.openWindow(shell);
  desktop.focusWindow(terminal, shellWid);
}

}  // namespace mosaro::platform::sim
