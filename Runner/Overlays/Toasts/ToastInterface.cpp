// The C functions of toasts and hints.
#include <QApplication>
#include <nlohmann/json.hpp>

#include "Engine/CInterfaceSupport.h"
#include "Engine/MosaroInterface.h"
#include "Engine/NativeEvents.h"
#include "Overlays/OverlayJson.h"
#include "Overlays/Toasts/Hints.h"

using mosaro::host::MosaroEngine;
namespace ci = mosaro::host::cinterface;

namespace {

// Panels are widgets: a process without the widget toolkit shows none.
bool canShowPanels() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

extern "C" {

// The JSON is read before the step to the main thread. The inner block holds `request` by
// reference, so it relies on onMain() being done with it before this function returns.
void mosaro_show_toast(const char* json) {
  ci::withEngine("mosaro_show_toast", [&](MosaroEngine& engine) {
    const auto request = mosaro::host::overlayjson::toast(json);
    ci::onMain(engine, [&] {
      if (canShowPanels() && engine.toasts) engine.toasts->show(request.id, request.card, request.anchor, request.timeout);
    });
  });
}

// Fades the toast out. In PanelToasts an id that is not shown changes nothing, and a hide from
// here reports no button.
void mosaro_hide_toast(const char* id) {
  ci::withEngine("mosaro_hide_toast", [&](MosaroEngine& engine) {
    const std::string toast = ci::readText(id);
    ci::onMain(engine, [&] {
      if (engine.toasts) engine.toasts->hide(toast, true);
    });
  });
}

void mosaro_show_hint(const char* json) {
  ci::withEngine("mosaro_show_hint", [&](MosaroEngine& engine) {
    const auto request = mosaro::host::overlayjson::hint(json);
    if (!request) return;
    ci::onMain(engine, [&] {
      if (!canShowPanels()) return;
      auto& hints = mosaro::host::Hints::shared();
      // Set again at each call, since the controller is shared by the whole process. It captures
      // nothing and looks the engine up at the press, so no event is sent when there is none by
      // then.
      hints.onDone = [](const std::string& id) {
        // Through the engine's queue: the library hears it on its own loop, never inside this call.
        if (auto shared = MosaroEngine::shared()) shared->emit(mosaro::host::events::hint(id));
      };
      hints.show(engine.sharedPlatform(), request->id, request->text, request->key, request->counter,
                 request->button, {request->x, request->y});
    });
  });
}

// This may be the call that makes the shared controller; its hide() then finds no panel and
// returns.
void mosaro_hide_hint(void) {
  ci::withEngine("mosaro_hide_hint", [&](MosaroEngine& engine) {
    ci::onMain(engine, [&] { mosaro::host::Hints::shared().hide(); });
  });
}

}  // extern "C"
