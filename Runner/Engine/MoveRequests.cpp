#include "Engine/MoveRequests.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <nlohmann/json.hpp>

#include "Engine/AXAttribute.h"
#include "Engine/MosaroEngine.h"
#include "Engine/NativeEvents.h"
#include "Engine/NativeLog.h"
#include "Engine/RequestNumbers.h"
#include "Engine/WindowConstraints.h"

namespace mosaro::host {
namespace {

using platform::Rect;

// No arrangement of screens reaches this far: a target beyond it comes from damaged numbers (a preset's
// gap or a learned size of 1e300), and a window sent there would be lost off every screen.
constexpr double kFarthest = 1'000'000;

bool withinReach(const Rect& r) {
  return std::fabs(r.origin.x) <= kFarthest && std::fabs(r.origin.y) <= kFarthest &&
         std::fabs(r.size.width) <= kFarthest && std::fabs(r.size.height) <= kFarthest;
}

std::vector<TargetMove> readMoves(const JsonValue& member) {
  if (!request::isArrayOf(member, request::isNumbers)) return {};
  std::vector<TargetMove> moves;
  for (const JsonValue& entry : member) {
    if (entry.size() != 6) continue;
    const auto pid = request::int32TowardZero(entry[0]);
    const auto wid = request::uint32TowardZero(entry[1]);
    const Rect target =
        Rect::make(entry[2].get<double>(), entry[3].get<double>(), entry[4].get<double>(), entry[5].get<double>());
    if (!pid || !wid || !target.isFinite() || !withinReach(target)) continue;
    moves.push_back({*pid, *wid, target});
  }
  return moves;
}

std::vector<WindowRef> readSettle(const JsonValue& member) {
  const auto isWholeNumbers = [](const JsonValue& entry) { return request::isArrayOf(entry, request::isWholeNumber); };
  if (!request::isArrayOf(member, isWholeNumbers)) return {};
  std::vector<WindowRef> windows;
  for (const JsonValue& entry : member) {
    if (entry.size() != 2) continue;
    const auto pid = request::int32TowardZero(entry[0]);
    const auto wid = request::uint32TowardZero(entry[1]);
    if (pid && wid) windows.emplace_back(*pid, *wid);
  }
  return windows;
}

std::optional<Choreography> readChoreography(const JsonValue& request) {
  const auto arrange = request.find("arrange");
  if (arrange != request.end() && arrange->is_object()) {
    std::vector<std::uint32_t> order;
    if (const auto it = arrange->find("order"); it != arrange->end()) order = request::windowNumbers(*it);
    std::vector<Rect> outlines;
    if (const auto it = arrange->find("outlines"); it != arrange->end()) {
      outlines = request::rects(*it).value_or(std::vector<Rect>{});
    }
    return arrangeChoreography(std::move(order), std::move(outlines));
  }
  if (const auto release = request.find("release"); release != request.end()) {
    if (auto outlines = request::rects(*release)) return releaseChoreography(std::move(*outlines));
  }
  return std::nullopt;
}

// The window's frame read now, or nothing when the window or its frame cannot be read.
std::optional<Rect> currentFrame(AXWindows& windows, std::int32_t pid, std::uint32_t wid) {
  const auto element = windows.window(pid, wid);
  return element ? windows.frame(*element) : std::nullopt;
}

// Windows of a batch that the user holds: left where the hand has them.
using HeldWindows = std::set<WindowRef>;

// A window the user moves or resizes is not moved under the hand: the write would fight the window
// manager, and the frame read back would teach a false minimum. The hand's edit or drop arranges again
// after the release.
bool leaveToHand(MosaroEngine& engine, const WindowMove& m, HeldWindows& held) {
  if (!engine.heldByHand(m.pid, m.wid)) return false;
  if (held.insert({m.pid, m.wid}).second) {
    debugLog("window " + std::to_string(m.pid) + ":" + std::to_string(m.wid) + " is held by hand; not moved");
  }
  return true;
}

// One batch on its way: the moves handed over and not sent yet go out together.
struct Batch {
  std::vector<WindowMove> queued;
  bool sendPosted = false;
  bool sent = false;  // some of its moves went out
  HeldWindows held;
  std::set<WindowRef> unsettled;  // windows whose moves were not answered in time
};

void sendQueued(MosaroEngine& engine, Batch& batch) {
  std::vector<FrameRequest> requests;
  for (const WindowMove& m : std::exchange(batch.queued, {})) {
    if (!leaveToHand(engine, m, batch.held)) requests.push_back({m.pid, m.wid, m.to});
  }
  if (requests.empty()) return;
  batch.sent = true;
  const std::vector<FrameOutcome> outcomes = engine.windows.setFrames(requests);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const WindowRef ref{requests[i].pid, requests[i].wid};
    if (outcomes[i].set && !outcomes[i].settled) batch.unsettled.insert(ref);
    else batch.unsettled.erase(ref);
  }
}

// The answer to every move in order from the frames read after the batch; a held window as placed where
// it stands, which teaches nothing.
std::vector<events::PlacedWindow> placedOf(const std::vector<WindowMove>& moves,
                                           const std::vector<std::optional<Rect>>& frames, const HeldWindows& held,
                                           const std::set<WindowRef>& unsettled) {
  std::vector<events::PlacedWindow> placed;
  placed.reserve(moves.size());
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const WindowMove& m = moves[i];
    if (held.contains({m.pid, m.wid})) {
      const Rect here = frames[i].value_or(m.from);
      placed.push_back({m.pid, m.wid, here, here});
      continue;
    }
    placed.push_back({m.pid, m.wid, m.to, frames[i].value_or(m.to), !unsettled.contains({m.pid, m.wid})});
  }
  return placed;
}

std::vector<WindowRef> refsOf(const std::vector<WindowMove>& moves) {
  std::vector<WindowRef> refs;
  refs.reserve(moves.size());
  for (const WindowMove& m : moves) refs.emplace_back(m.pid, m.wid);
  return refs;
}

void settleAndAnswer(MosaroEngine& engine, const std::vector<WindowMove>& moves, const std::vector<WindowRef>& settle,
                     const Batch& batch) {
  engine.settle(settle);
  if (moves.empty()) return;
  engine.emit(events::placed(placedOf(moves, engine.windows.frames(refsOf(moves)), batch.held, batch.unsettled)));
}

}  // namespace

Choreography arrangeChoreography(std::vector<std::uint32_t> order, std::vector<Rect> outlines) {
  Choreography c;
  c.order = std::move(order);
  c.outlines = std::move(outlines);
  c.travel = 0.6;
  c.stagger = 0.08;
  c.blend = 0.3;
  c.lift = true;
  c.zoom = true;
  c.previewFades = false;
  return c;
}

Choreography releaseChoreography(std::vector<Rect> outlines) {
  Choreography c;
  c.outlines = std::move(outlines);
  c.travel = 0.28;
  c.stagger = 0;
  c.blend = 0.14;
  c.lift = false;
  c.zoom = false;
  c.previewFades = true;
  return c;
}

MoveBatch readMoveBatch(const JsonValue& request) {
  MoveBatch batch;
  if (!request.is_object()) return batch;
  if (const auto it = request.find("moves"); it != request.end()) batch.moves = readMoves(*it);
  if (const auto it = request.find("settle"); it != request.end()) batch.settle = readSettle(*it);
  if (const auto it = request.find("animate"); it != request.end() && it->is_boolean()) {
    batch.animate = it->get<bool>();
  }
  batch.choreography = readChoreography(request);
  return batch;
}

void applyMoves(MosaroEngine& engine, const MoveBatch& batch) {
  std::vector<WindowRef> refs;
  refs.reserve(batch.moves.size());
  for (const TargetMove& m : batch.moves) refs.emplace_back(m.pid, m.wid);
  const std::vector<std::optional<Rect>> from = engine.windows.frames(refs);
  std::vector<WindowMove> moves;
  moves.reserve(batch.moves.size());
  for (std::size_t i = 0; i < batch.moves.size(); ++i) {
    const TargetMove& m = batch.moves[i];
    moves.push_back({m.pid, m.wid, from[i].value_or(m.target), m.target});
  }
  const auto state = std::make_shared<Batch>();
  std::vector<WindowMove> free;
  for (const WindowMove& m : moves) {
    if (!leaveToHand(engine, m, state->held)) free.push_back(m);
  }
  if (free.empty()) {
    settleAndAnswer(engine, moves, batch.settle, *state);
    return;
  }
  if (!batch.animate) {
    engine.moveSender().send(std::move(moves), std::move(free), std::move(state->held), batch.settle);
    return;
  }
  // The animator hands the windows over one by one as each is to take its target; they go out together
  // once it is done handing over (when a frame is asked for, at the end, or when the loop comes round).
  // A glide may end after the call; its callbacks hold the engine weakly. A window the hand takes during
  // the glide is left to it as well.
  const std::weak_ptr<MosaroEngine> weak = engine.weak_from_this();
  engine.animator->apply(
      free, batch.choreography,
      [weak, state](const WindowMove& m) {
        auto e = weak.lock();
        if (!e) return;
        state->queued.push_back(m);
        if (std::exchange(state->sendPosted, true)) return;
        e->platform().mainLoop().post([weak, state] {
          state->sendPosted = false;
          if (auto e = weak.lock()) sendQueued(*e, *state);
        });
      },
      [weak, state](const WindowMove& m) -> std::optional<Rect> {
        auto e = weak.lock();
        if (!e) return std::nullopt;
        sendQueued(*e, *state);
        return currentFrame(e->windows, m.pid, m.wid);
      },
      [weak, moves, settle = batch.settle, state] {
        auto e = weak.lock();
        if (!e) return;
        // Without a glide nothing went out yet: the batch goes off the main thread as one without.
        if (!state->sent) {
          e->moveSender().send(moves, std::exchange(state->queued, {}), state->held, settle);
          return;
        }
        sendQueued(*e, *state);
        settleAndAnswer(*e, moves, settle, *state);
      });
}

MoveSender::MoveSender(MosaroEngine& engine)
    : engine_(engine), queue_(engine.platform().mainLoop().makeSerialQueue("mosaro.moves")) {}

MoveSender::~MoveSender() {
  {
    std::lock_guard lock(lock_);
    closed_ = true;
    waiting_.clear();
  }
  queue_.reset();
}

void MoveSender::send(std::vector<WindowMove> moves, std::vector<WindowMove> toSend, std::set<WindowRef> held,
                      std::vector<WindowRef> settle) {
  {
    std::lock_guard lock(lock_);
    if (closed_) return;
    waiting_.push_back({std::move(moves), std::move(toSend), std::move(held), std::move(settle)});
    if (std::exchange(draining_, true)) return;
  }
  queue_->async([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock()) drain();
  });
}

void MoveSender::drain() {
  // The writes of a batch go out together once it is written whole, not as the main loop comes round.
  platform::Accessibility& ax = engine_.platform().accessibility();
  ax.sendOwnWrites(true);
  for (;;) {
    std::vector<Queued> batches;
    {
      std::lock_guard lock(lock_);
      if (closed_ || waiting_.empty()) {
        draining_ = false;
        break;
      }
      batches.swap(waiting_);
    }
    sendTogether(std::move(batches));
  }
  ax.sendOwnWrites(false);
}

void MoveSender::sendTogether(std::vector<Queued> batches) {
  // Each window goes once, to the newest target asked of it; an older batch's answer then tells of a
  // target overtaken, which the library knows to pass over.
  std::map<WindowRef, std::size_t> requested;
  std::vector<FrameRequest> requests;
  std::map<WindowRef, std::size_t> read;
  std::vector<WindowRef> refs;
  for (const Queued& b : batches) {
    for (const WindowMove& m : b.moves) {
      const WindowRef ref{m.pid, m.wid};
      if (read.try_emplace(ref, refs.size()).second) refs.push_back(ref);
    }
    for (const WindowMove& m : b.toSend) {
      const auto [at, first] = requested.try_emplace({m.pid, m.wid}, requests.size());
      if (first) requests.push_back({m.pid, m.wid, m.to});
      else requests[at->second].target = m.to;
    }
  }
  std::set<WindowRef> unsettled;
  const std::vector<FrameOutcome> outcomes = engine_.windows.setFrames(requests);
  for (std::size_t i = 0; i < requests.size(); ++i)
    if (outcomes[i].set && !outcomes[i].settled) unsettled.emplace(requests[i].pid, requests[i].wid);
  const std::vector<std::optional<Rect>> frames = engine_.windows.frames(refs);

  struct Answer {
    std::vector<WindowRef> settle;
    std::vector<events::PlacedWindow> placed;
  };
  std::vector<Answer> answers;
  for (Queued& b : batches) {
    std::vector<std::optional<Rect>> own;
    own.reserve(b.moves.size());
    for (const WindowMove& m : b.moves) own.push_back(frames[read.at({m.pid, m.wid})]);
    answers.push_back({std::move(b.settle), placedOf(b.moves, own, b.held, unsettled)});
  }
  engine_.platform().mainLoop().post([weak = engine_.weak_from_this(), answers = std::move(answers)] {
    const auto engine = weak.lock();
    if (!engine) return;
    for (const Answer& a : answers) {
      engine->settle(a.settle);
      engine->emit(events::placed(a.placed));
    }
  });
}

void measureMinSize(MosaroEngine& engine, std::int32_t pid, std::uint32_t wid) {
  const std::optional<Rect> frame = currentFrame(engine.windows, pid, wid);
  if (!frame) {
    engine.emit(events::measured(pid, wid));
    return;
  }
  // Stretching the window over the screen is shown only where a picture can hide it.
  const bool grow = engine.animator->enabled && engine.platform().system().screenCaptureAllowed();
  const std::weak_ptr<MosaroEngine> weak = engine.weak_from_this();
  engine.animator->covering(pid, wid, *frame, [weak, pid, wid, grow] {
    auto e = weak.lock();
    if (!e) return;
    const std::optional<SizeProbe> probe = e->windows.measureSize(pid, wid, grow);
    if (!probe) {
      e->emit(events::measured(pid, wid));
      return;
    }
    if (probe->growth.size() == 2) e->emit(events::stepped(pid, wid, probe->smallest, probe->growth));
    platform::Size largest = probe->largest;
    if (!grow) {
      const auto maximums = WindowConstraints(e->platform()).maximums({wid});
      const auto it = maximums.find(wid);
      largest = it == maximums.end() ? platform::Size{} : it->second;
    }
    e->emit(events::measured(pid, wid, probe->smallest.width, probe->smallest.height, largest.width, largest.height));
  });
}

void rawMove(MosaroEngine& engine, std::int32_t pid, const Rect& frame) {
  if (!frame.isFinite()) return;
  const auto wid = engine.windows.mainWindowId(pid);
  if (!wid) return;
  const auto window = engine.windows.window(pid, *wid);
  if (!window) return;
  auto& ax = engine.platform().accessibility();
  ax.setAttributeValue(*window, "AXPosition", platform::AXValue{frame.origin});
  ax.setAttributeValue(*window, "AXSize", platform::AXValue{frame.size});
  ax.setAttributeValue(*window, "AXPosition", platform::AXValue{frame.origin});
}

JsonValue benchFrames(MosaroEngine& engine, std::int32_t pid, std::int32_t steps) {
  if (steps < 1 || steps > kMaxBenchSteps) {
    return JsonValue{{"error", "steps must be 1 to " + std::to_string(kMaxBenchSteps)}};
  }
  const JsonValue noWindow{{"error", "no window"}};
  const auto wid = engine.windows.mainWindowId(pid);
  if (!wid) return noWindow;
  const auto first = engine.windows.window(pid, *wid);
  const auto F = first ? engine.windows.frame(*first) : std::nullopt;
  const auto window = F ? engine.windows.window(pid, *wid) : std::nullopt;
  if (!window) return noWindow;

  auto& ax = engine.platform().accessibility();
  std::vector<double> fractions;
  fractions.reserve(2 * (static_cast<std::size_t>(steps) + 1));
  for (std::int32_t i = 0; i <= steps; ++i) fractions.push_back(static_cast<double>(i) / steps);
  for (std::int32_t i = steps; i >= 0; --i) fractions.push_back(static_cast<double>(i) / steps);
  std::vector<double> samples;
  samples.reserve(fractions.size());
  for (double t : fractions) {
    const Rect r = Rect::make(F->minX() + 60 * t, F->minY(), F->width() - 60 * t, F->height());
    const auto start = std::chrono::steady_clock::now();
    ax.setAttributeValue(*window, "AXPosition", platform::AXValue{r.origin});
    ax.setAttributeValue(*window, "AXSize", platform::AXValue{r.size});
    // A backend that gathers writes to send them later sends them now: the sample times a real write.
    ax.finishWrites(*window);
    const auto end = std::chrono::steady_clock::now();
    samples.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  const auto app = engine.platform().workspace().runningApplication(pid);
  return benchSummary(app && app->localizedName ? platformText(*app->localizedName) : "", std::move(samples));
}

JsonValue benchSummary(const std::string& app, std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  double sum = 0;
  for (double s : samples) sum += s;
  const std::size_t count = samples.size();
  JsonValue out = JsonValue::object();
  out["app"] = app;
  out["moves"] = count;
  out["avgMs"] = count ? sum / static_cast<double>(count) : 0.0;
  out["p90Ms"] = count ? samples[count * 9 / 10] : 0.0;
  out["maxMs"] = count ? samples.back() : 0.0;
  return out;
}

}  // namespace mosaro::host
