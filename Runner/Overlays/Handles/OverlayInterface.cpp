// The C functions of the overlay handles and the drop preview.
#include <QApplication>
#include <nlohmann/json.hpp>

#include <cmath>

#include "Engine/CInterfaceSupport.h"
#include "Engine/MosaroInterface.h"
#include "Overlays/Handles/OverlayItem.h"
#include "Overlays/OverlayJson.h"

using mosaro::host::MosaroEngine;
namespace ci = mosaro::host::cinterface;

namespace {

// Panels are widgets: a process without the widget toolkit shows none.
bool canShowPanels() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

extern "C" {

void mosaro_set_overlays(const char* group, const char* json) {
  ci::withEngine("mosaro_set_overlays", [&](MosaroEngine& engine) {
    const std::string key = ci::readText(group);
    const auto items = mosaro::host::overlayItems(ci::readJsonArray(json));
    ci::onMain(engine, [&] {
      if (canShowPanels() && engine.overlays) engine.overlays->set(key, items);
    });
  });
}

void mosaro_move_overlay(const char* id, double x, double y, double w, double h, bool across) {
  ci::withEngine("mosaro_move_overlay", [&](MosaroEngine& engine) {
    // A rectangle that is not all numbers moves nothing.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return;
    const std::string handle = ci::readText(id);
    ci::onMain(engine, [&] {
      if (engine.overlays) engine.overlays->move(handle, mosaro::platform::Rect::make(x, y, w, h), across);
    });
  });
}

void mosaro_set_preview(const char* json) {
  ci::withEngine("mosaro_set_preview", [&](MosaroEngine& engine) {
    const auto picture = mosaro::host::overlayjson::preview(json);
    ci::onMain(engine, [&] {
      if (canShowPanels() && engine.overlays) engine.overlays->setPreview(picture.zones, picture.hot, picture.label);
    });
  });
}

}  // extern "C"
