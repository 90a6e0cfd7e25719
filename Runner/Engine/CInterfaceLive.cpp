// The C functions of live frames during divider drags.
#include <cmath>
#include <nlohmann/json.hpp>

#include "Engine/CInterfaceSupport.h"
#include "Engine/LiveMover.h"
#include "Engine/MosaroInterface.h"
#include "Engine/NativeEvents.h"

using mosaro::host::JsonValue;
using mosaro::host::LiveMover;
using mosaro::host::MosaroEngine;
namespace ci = mosaro::host::cinterface;

namespace {

// The rows [pid, wid, x, y, w, h] of an array of arrays of numbers; anything else is no rows. Rows of
// another length, and rows whose ids or frame are out of range, are skipped.
std::vector<LiveMover::Frame> readFrames(const char* json) {
  const JsonValue rows = ci::readJsonArray(json);
  for (const JsonValue& row : rows) {
    if (!row.is_array()) return {};
    for (const JsonValue& number : row) {
      if (!number.is_number()) return {};
    }
  }
  std::vector<LiveMover::Frame> frames;
  for (const JsonValue& row : rows) {
    if (row.size() != 6) continue;
    double v[6];
    for (std::size_t i = 0; i < 6; ++i) v[i] = row[i].get<double>();
    const double pid = std::trunc(v[0]);
    const double wid = std::trunc(v[1]);
    if (!(pid >= INT32_MIN && pid <= INT32_MAX) || !(wid >= 0 && wid <= UINT32_MAX)) continue;
    const auto frame = mosaro::platform::Rect::make(v[2], v[3], v[4], v[5]);
    if (!frame.isFinite()) continue;
    frames.push_back({static_cast<std::int32_t>(pid), static_cast<std::uint32_t>(wid), frame});
  }
  return frames;
}

}  // namespace

extern "C" {

void mosaro_live_frames(const char* json) {
  ci::withEngine("mosaro_live_frames", [&](MosaroEngine& engine) { engine.liveMover().move(readFrames(json)); });
}

void mosaro_live_end() {
  ci::withEngine("mosaro_live_end", [&](MosaroEngine& engine) {
    std::weak_ptr<MosaroEngine> weak = engine.weak_from_this();
    engine.liveMover().finish([weak] {
      if (auto e = weak.lock()) e->emit(mosaro::host::events::liveDone());
    });
  });
}

}  // extern "C"
