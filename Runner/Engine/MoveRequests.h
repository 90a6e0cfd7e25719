#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Engine/HostJson.h"
#include "Engine/WindowAnimator.h"
#include "platform/Geometry.h"

namespace mosaro::host {

class MosaroEngine;

// A window named by its process id and window number.
using WindowRef = std::pair<std::int32_t, std::uint32_t>;

// One target frame of a batch, as the library asked for it.
struct TargetMove {
  std::int32_t pid = 0;
  std::uint32_t wid = 0;
  platform::Rect target;
  bool operator==(const TargetMove&) const = default;
};

// A batch of window moves as read from the library's request.
struct MoveBatch {
  std::vector<TargetMove> moves;
  std::vector<WindowRef> settle;
  bool animate = true;
  std::optional<Choreography> choreography;
};

// The two glide presets a batch may ask for.
Choreography arrangeChoreography(std::vector<std::uint32_t> order, std::vector<platform::Rect> outlines);
Choreography releaseChoreography(std::vector<platform::Rect> outlines);

// Reads a batch request. Each member is taken whole or not at all: a member, or anything inside it, of
// another form counts as absent; entries of the wrong length are skipped, and so are entries whose process
// id or window number does not fit its type. Never throws on any JSON value.
MoveBatch readMoveBatch(const JsonValue& request);

// Moves the windows of the batch (gliding when the animator can), settles the windows to settle, and
// answers "placed" with the target and the frame obtained of every move, in order; an empty batch answers
// nothing. A window the user is moving or resizing by hand is not moved: it is answered with the frame
// it stands in as both target and frame. Main thread; a glide finishes later on the main thread.
void applyMoves(MosaroEngine& engine, const MoveBatch& batch);

// Probes one window's smallest and largest size and answers "stepped" (when both growth probes read
// back) and then exactly one "measured". Main thread; under a picture of the window the answer comes
// later on the main thread.
void measureMinSize(MosaroEngine& engine, std::int32_t pid, std::uint32_t wid);

// Writes position, size and position of the application's main window, with no correction or read-back.
void rawMove(MosaroEngine& engine, std::int32_t pid, const platform::Rect& frame);

// The frame benchmark's answer: {"error": "no window"} when the main window or its frame cannot be read,
// an error object for a step count outside 1 to kMaxBenchSteps, else the timing summary.
inline constexpr std::int32_t kMaxBenchSteps = 10000;
JsonValue benchFrames(MosaroEngine& engine, std::int32_t pid, std::int32_t steps);
// The summary of timed samples in milliseconds: "app", "moves", "avgMs", "p90Ms", "maxMs".
JsonValue benchSummary(const std::string& app, std::vector<double> samples);

}  // namespace mosaro::host
