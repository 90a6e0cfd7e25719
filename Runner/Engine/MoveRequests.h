#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Engine/HostJson.h"
#include "Engine/WindowAnimator.h"
#include "platform/Geometry.h"
#include "platform/MainLoop.h"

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

// Sends the batches of moves that do not glide off the main thread: a batch waits for the window
// manager, which a crowd of new windows can keep busy for seconds, and the main thread meanwhile keeps
// answering (the watchdog's heartbeat, command links, the interface). Batches handed over while one is on
// its way go out together, each window to its newest target; each batch is still answered on its own, in
// order, on the main thread.
class MoveSender {
 public:
  explicit MoveSender(MosaroEngine& engine);
  // Drops the batches not begun and waits for the one on its way. Main thread.
  ~MoveSender();
  MoveSender(const MoveSender&) = delete;
  MoveSender& operator=(const MoveSender&) = delete;

  // `moves`: every move of the batch, answered in order; `toSend`: those of them to send; `held`: those
  // left to the hand, answered as placed where they stand. Main thread.
  void send(std::vector<WindowMove> moves, std::vector<WindowMove> toSend, std::set<WindowRef> held,
            std::vector<WindowRef> settle);

 private:
  struct Queued {
    std::vector<WindowMove> moves;
    std::vector<WindowMove> toSend;
    std::set<WindowRef> held;
    std::vector<WindowRef> settle;
  };
  void drain();
  void sendTogether(std::vector<Queued> batches);

  MosaroEngine& engine_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::mutex lock_;  // guards the members up to `queue_`
  std::vector<Queued> waiting_;
  bool draining_ = false;
  bool closed_ = false;
  std::unique_ptr<platform::SerialQueue> queue_;
};

// Moves the windows of the batch (gliding when the animator can), settles the windows to settle, and
// answers "placed" with the target and the frame obtained of every move, in order; an empty batch answers
// nothing. A window the user is moving or resizing by hand is not moved: it is answered with the frame
// it stands in as both target and frame. Main thread; the answer comes later on the main thread.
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
