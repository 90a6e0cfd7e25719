/*
 * Holds the process-wide engine, queues its events for a callback, and lists other applications
 * with their windows. install stores the platform and the factory, and the next shared() builds
 * the engine from them. Events go from emit into pending_ and out through deliverQueued, which one
 * thread at a time runs. windowsText builds on regularApps, which adds what windowOwners finds,
 * and reuses its last text while the change count, front pid and applications stay the same.
 */
#include "Engine/MosaroEngine.h"

#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "Engine/LiveMover.h"
#include "Engine/MissionControl.h"
#include "Engine/MoveRequests.h"
#include "Engine/NativeLog.h"
#include "Engine/OptionClicks.h"
#include "Engine/SystemTiling.h"
#include "Engine/UserEdits.h"
#include "Engine/WindowDrags.h"
#include "platform/layers/Transaction.h"

namespace mosaro::host {
namespace {

struct SharedSlot {
  std::mutex mutex;
  std::shared_ptr<platform::Platform> platform;
  ComponentFactory components;
  std::shared_ptr<MosaroEngine> engine;
};

SharedSlot& slot() {
  static SharedSlot* s = new SharedSlot;  // never destroyed: C calls may come during exit
  return *s;
}

}  // namespace

// Members are initialised in the order of their declaration, so platform_ must stay declared ahead
// of those made from *platform_.
MosaroEngine::MosaroEngine(std::shared_ptr<platform::Platform> platform, EngineComponents components)
    : platform_(std::move(platform)),
      windows(*platform_),
      hotkeys(std::move(components.hotkeys)),
      tray(std::move(components.tray)),
      displays(std::move(components.displays)),
      animator(std::move(components.animator)),
      toasts(std::move(components.toasts)),
      overlays(std::move(components.overlays)),
      guardLink(std::move(components.guardLink)),
      mainMenu(std::move(components.mainMenu)),
      linkKeys(std::move(components.linkKeys)),
      updates(std::move(components.updates)),
      optionClicks(std::make_unique<OptionClicks>(*platform_)),
      missionControl(std::make_unique<MissionControl>(*platform_)) {}

// Released here, before any member is destroyed, so it goes while the components still exist,
// wherever it is declared.
MosaroEngine::~MosaroEngine() { moveSender_.reset(); }

std::shared_ptr<MosaroEngine> MosaroEngine::shared() {
  SharedSlot& s = slot();
  std::lock_guard lock(s.mutex);
  if (!s.engine && s.platform) {
    // Built under the mutex, so two threads cannot make two engines. Neither the factory nor the
    // constructor may call shared(), which would lock the same mutex again.
    s.engine = std::make_shared<MosaroEngine>(s.platform, s.components(*s.platform));
  }
  return s.engine;
}

void MosaroEngine::install(std::shared_ptr<platform::Platform> platform, ComponentFactory components) {
  // Points at the loop but shares ownership of the whole platform, so the loop cannot outlive it.
  // Taken before platform is moved into the slot.
  const auto loop = platform ? std::shared_ptr<platform::MainLoop>(platform, &platform->mainLoop()) : nullptr;
  std::shared_ptr<MosaroEngine> previous;
  {
    SharedSlot& s = slot();
    std::lock_guard lock(s.mutex);
    // Kept in a local declared outside the locked block, so if this was the last owner, the old
    // engine is destroyed after the mutex is released.
    previous = std::move(s.engine);
    s.platform = std::move(platform);
    s.components = components ? std::move(components) : makeMinimalComponents;
  }
  // Layer animations run on the installed platform's main loop and clock.
  layers::setMainLoop(loop);
}

void MosaroEngine::uninstall() { install(nullptr); }

// --- Events

void MosaroEngine::emit(const JsonValue& event) noexcept {
  std::string text;
  try {
    text = jsonText(event);
  } catch (...) {
    return;  // an event that cannot be written is dropped
  }
  bool overflowed = false;
  bool deliver = false;
  {
    std::lock_guard lock(lock_);
    pending_.push_back(std::move(text));
    if (pending_.size() > kMaxPending) {
      pending_.pop_front();
      // The warning is logged once per overflow; the flag is cleared when a delivery has emptied
      // the queue.
      overflowed = !overflowLogged_;
      overflowLogged_ = true;
    }
    // Claimed under the lock, so only one thread delivers. An emit from inside the callback finds
    // the flag set and just queues its event instead of recursing.
    if (callback_ && !delivering_) deliver = delivering_ = true;
  }
  if (overflowed) debugLog("engine: no one takes the events, dropping the oldest beyond 10000");
  if (deliver) deliverQueued();
}

void MosaroEngine::setCallback(EventCallback callback) noexcept {
  {
    std::lock_guard lock(lock_);
    callback_ = callback;
    // Events raised while no callback was set go out from here, on the caller's thread. If a
    // delivery is already running, it picks up the new callback with its next event.
    if (!callback_ || delivering_ || pending_.empty()) return;
    delivering_ = true;
  }
  deliverQueued();
}

// The thread that finds no delivery under way delivers the queue, one event at a time, until it is empty;
// events raised meanwhile, on any thread or by the callback itself, join the queue behind the others.
void MosaroEngine::deliverQueued() {
  for (;;) {
    EventCallback callback;
    std::string text;
    {
      std::lock_guard lock(lock_);
      if (!callback_ || pending_.empty()) {
        // Cleared under the same lock that saw the queue empty, so an emit right after it starts a
        // delivery of its own and no event is left stranded.
        delivering_ = false;
        if (pending_.empty()) overflowLogged_ = false;
        return;
      }
      // Copied out so that the call happens without the lock, which lets the callback use emit or
      // setCallback. A callback being replaced can therefore still receive the event already
      // taken.
      callback = callback_;
      text = std::move(pending_.front());
      pending_.pop_front();
    }
    // Nothing here frees the copy; it belongs to the callback. Without memory for it, this event
    // is lost and the loop goes on.
    char* copy = copyText(text);
    if (!copy) continue;
    // An exception leaving the loop would keep delivering_ set, and no later event would be
    // delivered.
    try {
      callback(copy);
    } catch (...) {
      debugLog("engine: the event callback failed");
    }
  }
}

std::size_t MosaroEngine::pendingEvents() const {
  std::lock_guard lock(lock_);
  return pending_.size();
}

// --- Applications

std::vector<AppPair> MosaroEngine::windowOwners() {
  std::vector<AppPair> owners;
  const auto list = platform_->windowServer().windowList(platform::WindowListOption::onScreenOnly |
                                                         platform::WindowListOption::excludeDesktopElements);
  if (!list) return owners;
  const std::int32_t own = platform_->system().processId();
  std::set<std::int64_t> seen;
  for (const platform::WindowListEntry& entry : *list) {
    if (entry.layer != 0 || !entry.ownerPid || *entry.ownerPid == own) continue;
    // Checked before the cast below, which would otherwise turn a larger value into some other
    // pid.
    if (*entry.ownerPid <= 0 || *entry.ownerPid > INT32_MAX) continue;
    // An application with five windows is looked up once, at its first entry.
    if (!seen.insert(*entry.ownerPid).second) continue;
    const auto pid = static_cast<std::int32_t>(*entry.ownerPid);
    if (auto app = platform_->workspace().runningApplication(pid)) owners.emplace_back(pid, std::move(*app));
  }
  return owners;
}

// The workspace's entry wins over the one found through a window. The map puts the result in
// ascending pid order, so windowsText can compare two listings element by element.
std::vector<AppPair> MosaroEngine::regularApps() {
  const std::int32_t own = platform_->system().processId();
  std::map<std::int32_t, platform::RunningApplication> taken;
  for (platform::RunningApplication& app : platform_->workspace().runningApplications()) {
    const std::int32_t pid = app.processIdentifier;
    if (app.activationPolicy == platform::ActivationPolicy::regular && pid > 0 && pid != own) {
      taken[pid] = std::move(app);
    }
  }
  for (auto& [pid, app] : windowOwners()) {
    if (!taken.contains(pid) && app.activationPolicy == platform::ActivationPolicy::regular) {
      taken.emplace(pid, std::move(app));
    }
  }
  return {taken.begin(), taken.end()};
}

std::string MosaroEngine::windowsText() {
  // Counted before the listing: a change during it makes the text kept old at once.
  const std::optional<std::uint64_t> changes = platform_->windowServer().changeCount();
  const std::vector<AppPair> apps = regularApps();
  const std::int32_t frontPid = lastFrontPid.load();
  ListedWindows made;
  made.frontPid = frontPid;
  for (const auto& [pid, app] : apps) made.apps.emplace_back(pid, app.bundleIdentifier, app.localizedName);
  if (changes) {
    std::lock_guard lock(listedLock_);
    if (listed_ && listed_->changes == *changes && listed_->frontPid == frontPid && listed_->apps == made.apps) {
      return listed_->text;
    }
  }
  // Listed without holding listedLock_, so a slow listing does not block other readers; two of
  // them may do the same work.
  JsonValue list = JsonValue::array();
  for (const auto& window : windows.list(apps, frontPid)) list.push_back(window.toJson());
  made.text = jsonText(list);
  // Without a change count nothing would show when the text is out of date, so it is not kept.
  if (!changes) return made.text;
  made.changes = *changes;
  std::lock_guard lock(listedLock_);
  // Two readers at once: the later count stays.
  if (!listed_ || listed_->changes <= made.changes) listed_ = made;
  return made.text;
}

// An application without a pid of its own takes that of the first window owner with the same
// bundle identifier. If there is none, the value returned is still 0 or below.
std::int32_t MosaroEngine::pid(const platform::RunningApplication& app) {
  if (app.processIdentifier > 0) return app.processIdentifier;
  for (const auto& [pid, owner] : windowOwners()) {
    if (owner.bundleIdentifier == app.bundleIdentifier) return pid;
  }
  return app.processIdentifier;
}

void MosaroEngine::logMemory() {
  const auto footprint = platform_->system().memoryFootprint();
  if (!footprint) return;
  constexpr std::uint64_t mb = 1048576;
  debugLog("memory: " + std::to_string(footprint->current / mb) + " MB, at most " +
           std::to_string(footprint->peak / mb) + " MB");
}

void MosaroEngine::settle(const std::vector<std::pair<std::int32_t, std::uint32_t>>& list) { tiling().settle(list); }

}  // namespace mosaro::host
