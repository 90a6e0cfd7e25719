// C functions the library binds whose subsystems are not built yet: each answers as a system without
// the feature would, so that the library runs. A subsystem that lands its own function deletes it here.
#include <QCoreApplication>
#include <QMetaObject>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "Engine/CInterfaceSupport.h"
#include "Engine/MosaroInterface.h"
#include "Engine/SystemInfo.h"

using mosaro::host::JsonValue;
using mosaro::host::MosaroEngine;
namespace ci = mosaro::host::cinterface;

namespace {

// "ru_RU.UTF-8" -> "ru-RU"; nothing for the C locale.
std::string languageCode(std::string locale) {
  if (const auto cut = locale.find_first_of(".@"); cut != std::string::npos) locale.resize(cut);
  if (locale.empty() || locale == "C" || locale == "POSIX") return {};
  for (char& c : locale) {
    if (c == '_') c = '-';
  }
  return locale;
}

// The session's preferred languages: LANGUAGE (a list), else the first of LC_ALL, LC_MESSAGES, LANG.
std::vector<std::string> sessionLanguages() {
  std::vector<std::string> codes;
  if (const char* list = std::getenv("LANGUAGE"); list && *list) {
    std::string rest = list;
    while (!rest.empty()) {
      const auto colon = rest.find(':');
      if (std::string code = languageCode(rest.substr(0, colon)); !code.empty()) codes.push_back(code);
      rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    }
    if (!codes.empty()) return codes;
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    if (std::string code = languageCode(value); !code.empty()) codes.push_back(code);
    break;
  }
  return codes;
}

}  // namespace

extern "C" {

MOSARO_EXPORT void mosaro_quit(void) {
  // Posted: the caller returns before the program's loop ends.
  if (QCoreApplication* app = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
  }
}

MOSARO_EXPORT char* mosaro_system_languages(void) {
  try {
    return mosaro::host::jsonString(JsonValue(sessionLanguages()));
  } catch (...) {
    return nullptr;
  }
}

MOSARO_EXPORT void mosaro_set_language(const char*) {}

MOSARO_EXPORT char* mosaro_display_status(void) {
  return ci::withEngine("mosaro_display_status", static_cast<char*>(nullptr), [](MosaroEngine& engine) {
    const auto screens = ci::onMain(engine, [&] { return mosaro::host::SystemInfo(engine).screens(); });
    bool builtin = false;
    bool external = false;
    for (const auto& screen : screens) (screen.builtin ? builtin : external) = true;
    JsonValue status = JsonValue::object();
    status["anchors"] = JsonValue::array();
    status["available"] = false;
    status["builtinDisabled"] = false;
    status["builtinOnline"] = builtin;
    status["externalOnline"] = external;
    return mosaro::host::jsonString(status);
  });
}

MOSARO_EXPORT char* mosaro_display_modes(uint32_t) {
  return ci::withEngine("mosaro_display_modes", static_cast<char*>(nullptr),
                        [](MosaroEngine&) { return mosaro::host::jsonString(JsonValue::array()); });
}

MOSARO_EXPORT bool mosaro_set_display_mode(uint32_t, int32_t) { return false; }
MOSARO_EXPORT bool mosaro_toggle_builtin(void) { return false; }
MOSARO_EXPORT void mosaro_set_display_policy(int32_t) {}
MOSARO_EXPORT void mosaro_set_laptop_off_displays(const char*) {}

MOSARO_EXPORT bool mosaro_register_hotkey(int32_t id, int32_t keyCode, int32_t modifiers) {
  return ci::withEngine("mosaro_register_hotkey", false, [&](MosaroEngine& engine) {
    return ci::onMain(engine, [&] { return engine.hotkeys && engine.hotkeys->registerHotkey(id, keyCode, modifiers); });
  });
}

MOSARO_EXPORT void mosaro_unregister_hotkeys(void) {
  ci::withEngine("mosaro_unregister_hotkeys", [](MosaroEngine& engine) {
    ci::onMain(engine, [&] {
      if (engine.hotkeys) engine.hotkeys->unregisterAll();
    });
  });
}

MOSARO_EXPORT void mosaro_check_for_updates(void) {
  ci::withEngine("mosaro_check_for_updates", [](MosaroEngine& engine) {
    ci::posted(engine, [](MosaroEngine& e) {
      if (e.updates) e.updates->checkNow();
    });
  });
}

MOSARO_EXPORT void mosaro_set_mode(int32_t) {
  ci::withEngine("mosaro_set_mode", [](MosaroEngine& engine) {
    ci::posted(engine, [](MosaroEngine& e) {
      if (e.overlays) e.overlays->windowsChanged();
    });
  });
}

MOSARO_EXPORT void mosaro_set_panel_height(double) {}
MOSARO_EXPORT void mosaro_set_toolbar_controls(const char*) {}
MOSARO_EXPORT void mosaro_set_appearance(int32_t) {}
MOSARO_EXPORT void mosaro_set_tray_menu(const char*) {}
MOSARO_EXPORT void mosaro_set_overlays(const char*, const char*) {}
MOSARO_EXPORT void mosaro_move_overlay(const char*, double, double, double, double, bool) {}
MOSARO_EXPORT void mosaro_set_preview(const char*) {}
MOSARO_EXPORT void mosaro_show_toast(const char*) {}
MOSARO_EXPORT void mosaro_hide_toast(const char*) {}
MOSARO_EXPORT void mosaro_show_hint(const char*) {}
MOSARO_EXPORT void mosaro_hide_hint(void) {}

}  // extern "C"
