// The menu of the menu-bar icon: built from the state, sent whole, and its choices.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "controller/MosaroController.h"
#include "strings/CurrentTexts.h"

namespace mosaro {
namespace {

json::Json item(const std::string& id, const std::string& title) {
  json::Json out = json::Json::object();
  out["id"] = id;
  out["title"] = title;
  return out;
}

json::Json separator() { return json::Json{{"separator", true}}; }

}  // namespace

json::Json MosaroController::trayMenuItems() const {
  json::Json items = json::Json::array();
  json::Json title = item("title", texts().presets());
  title["enabled"] = false;
  items.push_back(std::move(title));
  for (std::size_t i = 0; i < config.layouts.size(); ++i) {
    const Layout& layout = config.layouts[i];
    json::Json entry = item("layout:" + layout.id, layout.name);
    entry["checked"] = isActive(layout.id);
    if (i < 9) {
      const auto hotkey = hotkeys.byId(kFirstLayoutHotkeyId + static_cast<int>(i));
      // A key another program holds does not work: the menu does not teach it.
      if (hotkey && std::find(hotkeyConflicts.begin(), hotkeyConflicts.end(), hotkey->text()) == hotkeyConflicts.end()) {
        const json::Json shortcut = hotkey->menuShortcut();
        for (const auto& [key, value] : shortcut.items()) entry[key] = value;
      }
    }
    items.push_back(std::move(entry));
  }
  items.push_back(separator());
  json::Json clear = item("clear", texts().menuClear());
  clear["enabled"] = !activeLayouts.empty() || !originalFrames.empty();
  items.push_back(std::move(clear));
  json::Json automatic = item("auto", texts().menuAuto());
  automatic["checked"] = config.autoMode;
  items.push_back(std::move(automatic));
  items.push_back(separator());
  if (displayStatus.hasBuiltin()) {
    json::Json builtin =
        item("builtin", displayStatus.builtinDisabled ? texts().menuBuiltInOn() : texts().menuBuiltInOff());
    builtin["enabled"] = displayStatus.available && (displayStatus.builtinDisabled || displayStatus.externalOnline);
    items.push_back(std::move(builtin));
    items.push_back(separator());
  }
  items.push_back(item("panel", texts().menuPanel()));
  items.push_back(item("editor", texts().menuEditor()));
  if (buildInfo.updates) {
    items.push_back(separator());
    items.push_back(item("updates", updateLabel ? texts().menuInstallUpdate(*updateLabel) : texts().menuCheckUpdates()));
  }
  return items;
}

void MosaroController::_syncTrayMenu() {
  json::Json items = trayMenuItems();
  // The host reads the whole menu again each time, which with thousands of presets takes long: the
  // same menu is not sent twice.
  if (sentTrayMenu_ && *sentTrayMenu_ == items) return;
  engine.setTrayMenu(items);
  sentTrayMenu_ = std::make_shared<const json::Json>(std::move(items));
}

void MosaroController::_onMenu(const std::string& id) {
  if (id.rfind("layout:", 0) == 0) {
    const std::string layoutId = id.substr(7);
    if (layoutById(layoutId)) applyLayout(layoutId);
  } else if (id == "clear") {
    clearLayouts();
  } else if (id == "auto") {
    setAutoMode(!config.autoMode);
  } else if (id == "builtin") {
    toggleBuiltinDisplay();
  } else if (id == "panel") {
    _show(WindowMode::panel);
  } else if (id == "editor") {
    // The item says "Set Up Presets…": the presets page, whichever page the editor was left on.
    openEditor(std::string("spaces"));
  } else if (id == "updates") {
    checkForUpdates();
  } else if (id == "settings") {
    openEditor(std::string("settings"));
  }
}

}  // namespace mosaro
