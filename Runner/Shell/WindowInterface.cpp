// The C functions of the main window: its mode, the panel's height, the dialog's size, the toolbar's
// controls and the host's appearance.
#include "Shell/WindowInterface.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "Engine/CInterfaceSupport.h"
#include "Shell/AppAppearance.h"
#include "Shell/WindowGeometry.h"

using mosaro::host::JsonValue;
using mosaro::host::MosaroEngine;
namespace ci = mosaro::host::cinterface;

namespace mosaro::shell {

// Entries are checked and converted in one pass, so a bad entry also drops those already
// collected: [{"x":4,"w":20}] gives one rectangle 4,0,20,0, while [{"x":4},{"x":"a"}] gives none.
std::vector<platform::Rect> toolbarControlsOf(const char* json) {
  std::vector<platform::Rect> controls;
  for (const JsonValue& entry : ci::readJsonArray(json)) {
    if (!entry.is_object()) return {};
    // Covers members that are not read below too; the unguarded get<double>() in the lambda relies
    // on this check.
    for (const auto& [name, value] : entry.items()) {
      if (!value.is_number() || !std::isfinite(value.get<double>())) return {};
    }
    // contains() has to come first: operator[] on a const object is undefined for a missing key.
    const auto number = [&](const char* name) { return entry.contains(name) ? entry[name].get<double>() : 0.0; };
    controls.push_back(platform::Rect::make(number("x"), number("y"), number("w"), number("h")));
  }
  return controls;
}

}  // namespace mosaro::shell

extern "C" {

void mosaro_set_mode(int32_t number) {
  ci::withEngine("mosaro_set_mode", [&](MosaroEngine& engine) {
    const auto mode = mosaro::shell::window::modeOf(number);
    // Holds the mode by value and takes the engine as a parameter, since posted work may run after
    // this call's locals are gone.
    const auto work = [mode](MosaroEngine& e) {
      if (const auto window = e.window.lock()) window->setMode(static_cast<int>(mode));
      // Told after the mode is set, and even when the window no longer exists.
      if (e.overlays) e.overlays->windowsChanged();
    };
    // Showing never makes the library wait; hiding is done when the call returns.
    if (mode == mosaro::shell::window::Mode::hidden) {
      ci::onMain(engine, [&] { work(engine); });
    } else {
      ci::posted(engine, work);
    }
  });
}

void mosaro_set_panel_height(double height) {
  ci::withEngine("mosaro_set_panel_height", [&](MosaroEngine& engine) {
    ci::posted(engine, [height](MosaroEngine& e) {
      if (const auto window = e.window.lock()) window->setPanelHeight(height);
    });
  });
}

void mosaro_set_dialog_size(double width, double height) {
  ci::withEngine("mosaro_set_dialog_size", [&](MosaroEngine& engine) {
    // Capturing the locals by reference relies on onMain finishing the work before it returns.
    ci::onMain(engine, [&] {
      if (const auto window = engine.window.lock()) window->setDialogSize({width, height});
    });
  });
}

void mosaro_set_toolbar_controls(const char* json) {
  ci::withEngine("mosaro_set_toolbar_controls", [&](MosaroEngine& engine) {
    // Parsed before the hop to the main thread; malformed text still reaches the window, as an
    // empty list.
    auto controls = mosaro::shell::toolbarControlsOf(json);
    ci::onMain(engine, [&] {
      if (const auto window = engine.window.lock()) window->setToolbarControls(std::move(controls));
    });
  });
}

void mosaro_set_appearance(int32_t appearance) {
  ci::withEngine("mosaro_set_appearance",
                 [&](MosaroEngine& engine) { ci::onMain(engine, [&] { mosaro::shell::AppAppearance::set(appearance); }); });
}

}  // extern "C"
