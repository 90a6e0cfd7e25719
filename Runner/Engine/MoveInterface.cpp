// The C functions that move, measure and time windows and switch the animation.
#include <nlohmann/json.hpp>

#include "Engine/CInterfaceSupport.h"
#include "Engine/MosaroInterface.h"
#include "Engine/MoveRequests.h"
#include "Engine/RequestNumbers.h"

using mosaro::host::MosaroEngine;
using mosaro::platform::Rect;
namespace ci = mosaro::host::cinterface;

extern "C" {

// The lambda borrows `batch` from this call, so onMain must finish it before returning. Results
// come as a `placed` event; a batch without readable moves raises none.
void mosaro_apply_moves(const char* json) {
  ci::withEngine("mosaro_apply_moves", [&](MosaroEngine& engine) {
    const mosaro::host::MoveBatch batch = mosaro::host::readMoveBatch(ci::readJsonObject(json));
    ci::onMain(engine, [&] { mosaro::host::applyMoves(engine, batch); });
  });
}

// Skips onMain and returns the outcome directly instead of through an event.
bool mosaro_set_frame(int32_t pid, uint32_t wid, double x, double y, double w, double h) {
  return ci::withEngine("mosaro_set_frame", false, [&](MosaroEngine& engine) {
    return engine.windows.setFrame(pid, wid, Rect::make(x, y, w, h));
  });
}

// The sizes arrive as a `measured` event, with only pid and wid when the frame cannot be read.
void mosaro_measure_min_size(int32_t pid, uint32_t wid) {
  ci::withEngine("mosaro_measure_min_size", [&](MosaroEngine& engine) {
    ci::onMain(engine, [&] { mosaro::host::measureMinSize(engine, pid, wid); });
  });
}

void mosaro_prepare_glide(const char* json) {
  ci::withEngine("mosaro_prepare_glide", [&](MosaroEngine& engine) {
    const auto wids = mosaro::host::request::windowNumbers(ci::readJsonArray(json));
    ci::onMain(engine, [&] { engine.animator->prepare(wids); });
  });
}

// Also steers measureMinSize: while off, the window is not stretched and its largest size comes
// from WindowConstraints.
void mosaro_set_animation(bool on) {
  ci::withEngine("mosaro_set_animation", [&](MosaroEngine& engine) {
    ci::onMain(engine, [&] { engine.animator->enabled = on; });
  });
}

// Targets the process's main window; a non-finite frame is dropped silently.
void mosaro_raw_move(int32_t pid, double x, double y, double w, double h) {
  ci::withEngine("mosaro_raw_move",
                 [&](MosaroEngine& engine) { mosaro::host::rawMove(engine, pid, Rect::make(x, y, w, h)); });
}

// Runs out and back, both ends included: 2 steps time fractions 0, 0.5, 1, 1, 0.5, 0, giving 6
// samples.
char* mosaro_bench_frames(int32_t pid, int32_t steps) {
  return ci::withEngine("mosaro_bench_frames", static_cast<char*>(nullptr), [&](MosaroEngine& engine) {
    return mosaro::host::jsonString(mosaro::host::benchFrames(engine, pid, steps));
  });
}

}  // extern "C"
