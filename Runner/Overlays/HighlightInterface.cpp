// The C function that rings windows.
#include <QApplication>

#include "Engine/CInterfaceSupport.h"
#include "Engine/MosaroInterface.h"
#include "Overlays/OverlayJson.h"
#include "Overlays/WindowHighlight.h"

using mosaro::host::MosaroEngine;
namespace ci = mosaro::host::cinterface;

extern "C" {

void mosaro_highlight_windows(const char* json) {
  ci::withEngine("mosaro_highlight_windows", [&](MosaroEngine& engine) {
    const auto windows = mosaro::host::overlayjson::highlightList(json);
    ci::onMain(engine, [&] {
      // Panels are widgets: a process without the widget toolkit shows none.
      if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
      mosaro::host::WindowHighlight::shared().show(windows);
    });
  });
}

}  // extern "C"
