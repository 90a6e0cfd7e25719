#include "Engine/LiveMover.h"

#include "Engine/AXAttribute.h"
#include "Engine/NativeLog.h"

namespace mosaro::host {
namespace {

using platform::Rect;

std::string windowKey(std::int32_t pid, std::uint32_t wid) { return std::to_string(pid) + ":" + std::to_string(wid); }

}  // namespace

LiveMover::LiveMover(platform::Platform& platform, AXWindows& windows, std::unique_ptr<platform::SerialQueue> queue)
    : platform_(platform),
      windows_(windows),
      queue_(queue ? std::move(queue) : platform.mainLoop().makeSerialQueue("mosaro.live-mover")) {}

LiveMover::~LiveMover() {
  shutdown();
  *alive_ = false;
  idleTimer_.cancel();
}

void LiveMover::move(const std::vector<Frame>& frames) {
  {
    std::lock_guard lock(lock_);
    if (!queue_) return;
    for (const Frame& f : frames) latest_[windowKey(f.pid, f.wid)] = Pending{f.pid, f.wid, f.frame};
    const bool wasRunning = std::exchange(running_, true);
    if (!wasRunning) {
      queue_->async([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) drain();
      });
    }
  }
  platform_.mainLoop().post([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock()) restartIdleTimer();
  });
}

void LiveMover::drain() {
  // A step writes a position and a size one after the other. Sent by whoever comes round first, the
  // main loop could send the one with the other still old while this queue sends the other with the
  // first still old, and the window ended up with the older position and the newer size; so the
  // mover sends its own writes, each window's step whole, and waits for the batch once.
  platform::Accessibility& ax = platform_.accessibility();
  ax.sendOwnWrites(true);
  std::unique_lock lock(lock_);
  std::map<std::string, Pending> batch;
  if (queue_) batch.swap(latest_);
  while (!batch.empty()) {
    lock.unlock();
    std::vector<platform::AXElement> written;
    for (const auto& [key, frame] : batch) {
      if (apply(key, frame)) written.push_back(elements_.at(key));
    }
    if (!written.empty()) ax.finishWrites(written);
    lock.lock();
    batch.clear();
    // Frames stored after a shutdown began are never applied.
    if (queue_) batch.swap(latest_);
  }
  running_ = false;
  lock.unlock();
  ax.sendOwnWrites(false);
}

bool LiveMover::apply(const std::string& key, const Pending& pending) {
  platform::Accessibility& ax = platform_.accessibility();
  if (!enhanced_.contains(pending.pid)) {
    const platform::AXElement app = applicationElement(ax, pending.pid);
    if (attribute<bool>(ax, app, AXWindows::enhancedUI) == true) {
      ax.setAttributeValue(app, AXWindows::enhancedUI, platform::AXValue{false});
      enhanced_.emplace(pending.pid, app);
    }
  }
  auto cached = elements_.find(key);
  if (cached == elements_.end()) {
    const auto found = windows_.window(pending.pid, pending.wid);
    if (!found) return false;
    cached = elements_.emplace(key, *found).first;
  }
  const platform::AXElement element = cached->second;
  std::optional<Rect> previous;
  if (auto last = lastFrames_.find(key); last != lastFrames_.end()) previous = last->second;
  windows_.step(element, previous, pending.frame);
  lastFrames_[key] = pending.frame;

  if (!previous) return true;
  const Rect& asked = pending.frame;
  const bool shrinking =
      previous->size.width - 0.5 > asked.size.width || previous->size.height - 0.5 > asked.size.height;
  if (!shrinking) return true;
  const auto real = windows_.frame(element);
  if (!real) return true;
  const double width = real->size.width > asked.size.width + 32 ? real->size.width : 0;
  const double height = real->size.height > asked.size.height + 32 ? real->size.height : 0;
  if (width == 0 && height == 0) return true;
  platform_.mainLoop().post([this, alive = std::weak_ptr<bool>(alive_), pid = pending.pid, width, height] {
    if (alive.lock() && onMinimum) onMinimum(pid, width, height);
  });
  return true;
}

void LiveMover::finish(std::function<void()> done) {
  std::lock_guard lock(lock_);
  if (!queue_) {
    // Shut down: nothing is pending any more, so the phase is over at once.
    if (done) platform_.mainLoop().post(std::move(done));
    return;
  }
  platform::MainLoop* loop = &platform_.mainLoop();  // outlives the mover
  queue_->async([this, loop, alive = std::weak_ptr<bool>(alive_), done = std::move(done)]() mutable {
    if (alive.lock()) {
      drain();
      endPhase();
    }
    if (done) loop->post(std::move(done));
  });
}

void LiveMover::endPhase() {
  platform::Accessibility& ax = platform_.accessibility();
  for (const auto& [pid, app] : enhanced_) ax.setAttributeValue(app, AXWindows::enhancedUI, platform::AXValue{true});
  enhanced_.clear();
  elements_.clear();
  lastFrames_.clear();
}

void LiveMover::restartIdleTimer() {
  idleTimer_.cancel();
  idleTimer_ = platform_.mainLoop().after(kIdleEnd, [this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.lock()) return;
    std::lock_guard lock(lock_);
    if (!queue_) return;
    queue_->async([this, alive = std::weak_ptr<bool>(alive_)] {
      if (!alive.lock()) return;
      drain();
      if (elements_.empty() && enhanced_.empty()) return;
      debugLog("live mover: no frames for 5 s without an end, live phase ended");
      endPhase();
    });
  });
}

void LiveMover::shutdown() {
  std::unique_ptr<platform::SerialQueue> queue;
  {
    std::lock_guard lock(lock_);
    queue = std::move(queue_);
    latest_.clear();
  }
  if (!queue) return;
  queue.reset();  // a queue of its own finishes what it has (drains find nothing more) and stops
  endPhase();
}

}  // namespace mosaro::host
