// The C functions of desktops and window size limits.
#include <nlohmann/json.hpp>

#include "Engine/CInterfaceSupport.h"
#include "Engine/Desktops.h"
#include "Engine/MosaroInterface.h"
#include "Engine/RequestNumbers.h"
#include "Engine/WindowConstraints.h"

using mosaro::host::MosaroEngine;
namespace ci = mosaro::host::cinterface;

extern "C" {

char* mosaro_desktops() {
  return ci::withEngine("mosaro_desktops", static_cast<char*>(nullptr), [](MosaroEngine& engine) {
    // The Desktops object lives for this one call and holds just a reference to the platform, so
    // each call reads the desktops anew.
    return ci::jsonList(mosaro::host::Desktops(engine.platform()).list());
  });
}

char* mosaro_windows_elsewhere() {
  return ci::withEngine("mosaro_windows_elsewhere", static_cast<char*>(nullptr), [](MosaroEngine& engine) {
    // Desktops or a window list that cannot be read give an empty list, the same answer as when no
    // window is elsewhere.
    return ci::jsonList(mosaro::host::Desktops(engine.platform()).windowsElsewhere());
  });
}

// A NULL argument reads as the empty list, so both answer "{}" for it.
char* mosaro_window_minimums(const char* json) {
  return ci::withEngine("mosaro_window_minimums", static_cast<char*>(nullptr), [&](MosaroEngine& engine) {
    // The text becomes a JSON array first and window numbers second; only those numbers reach the
    // size query.
    const auto wids = mosaro::host::request::windowNumbers(ci::readJsonArray(json));
    return mosaro::host::jsonString(
        mosaro::host::sizeMapJSON(mosaro::host::WindowConstraints(engine.platform()).minimums(wids)));
  });
}

char* mosaro_window_maximums(const char* json) {
  return ci::withEngine("mosaro_window_maximums", static_cast<char*>(nullptr), [&](MosaroEngine& engine) {
    // Reads its argument exactly as mosaro_window_minimums does, so a change to the accepted input
    // belongs in both.
    const auto wids = mosaro::host::request::windowNumbers(ci::readJsonArray(json));
    return mosaro::host::jsonString(
        mosaro::host::sizeMapJSON(mosaro::host::WindowConstraints(engine.platform()).maximums(wids)));
  });
}

}  // extern "C"
