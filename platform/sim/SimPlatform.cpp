/*
 * Builds the simulated services around one desktop and one main loop, and can furnish that desktop
 * with a small standard scene. The services keep references to the desktop, so they all see the
 * same state. The scene is built in order of need: display, screen, applications, then windows,
 * since a window needs the pid that launching its application returns.
 */
#include "platform/sim/SimPlatform.h"

namespace mosaro::platform::sim {

// Members are built in the order the class declares them, not the order written here. loop_ and
// desktop_ have to stay declared before the services, and pictures_ after windowServer_ and
// screens_, which it refers to.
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
      constraints_(*desktop_),
      pictures_(*loop_, windowServer_, screens_) {}

SimPlatform::~SimPlatform() = default;

void furnishStandardDesktop(SimDesktop& desktop) {
  // The laptop's own panel, unless a shared display table already names the displays.
  std::uint32_t builtin = 0;
  const auto rows = desktop.displayRows();
  for (const SimDisplay& d : rows) {
    // The first built-in display wins when the table has several.
    if (d.builtin && builtin == 0) builtin = d.id;
  }
  if (rows.empty()) {
    SimDisplay panel;
    panel.uuid = "37D8832A-2D66-02CA-B9F7-8F30A301B230";
    panel.connector = "eDP-1";
    panel.builtin = true;
    panel.vendor = 1552;
    panel.model = 41011;
    // Point sizes at double density, one of them also at single density, and one mode the desktop
    // cannot use.
    panel.modes = {{1, 1440, 900, 2880, 1800, 60, true},  {2, 1680, 1050, 3360, 2100, 60, true},
                   {3, 1280, 800, 2560, 1600, 60, true},  {4, 1440, 900, 1440, 900, 60, true},
                   {5, 800, 500, 1600, 1000, 60, false}};
    panel.currentMode = 1;
    builtin = desktop.addDisplay(panel);
  }
  SimScreen screen;
  // The shared id ties the screen to its display, whose current mode then sets the reported size
  // and scale: mode 1 gives 1440 x 900 at scale 2.
  screen.displayId = builtin;
  screen.uuid = "37D8832A-2D66-02CA-B9F7-8F30A301B230";
  screen.name = "Built-in Display";
  screen.builtin = true;
  screen.frame = Rect::make(0, 0, 1440, 900);
  screen.menuBar = 25;
  screen.dock = 64;
  desktop.addScreen(screen);

  // Installs the bundle and launches it from the same path, so it is found both as installed and
  // as running.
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
  // Focused last, so Terminal ends up in use whatever opening the windows did.
  desktop.focusWindow(terminal, shellWid);
}

}  // namespace mosaro::platform::sim
