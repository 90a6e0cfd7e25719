// The engine's start-up wiring, its notification handlers and its detectors created on first use.
#include <QCoreApplication>
#include <QMetaObject>
#include <nlohmann/json.hpp>

#include "Engine/EngineComponents.h"
#include "Engine/LiveMover.h"
#include "Engine/MissionControl.h"
#include "Engine/MoveRequests.h"
#include "Engine/MosaroEngine.h"
#include "Engine/NativeEvents.h"
#include "Engine/NativeLog.h"
#include "Engine/OptionClicks.h"
#include "Engine/SystemTiling.h"
#include "Engine/UserEdits.h"
#include "Engine/WindowDrags.h"

namespace mosaro::host {
namespace {

using namespace std::chrono_literals;
using platform::WorkspaceEvent;
using platform::WorkspaceNotification;

constexpr Duration kScreensDelay = 800ms;
constexpr Duration kMovedDelay = 1000ms;
constexpr Duration kNewManagerDelay = 1500ms;
// Serves both as the period of the poll for access and as the delay of the second look after an
// application ends.
constexpr Duration kTrustPoll = 1500ms;
constexpr Duration kMemoryPeriod = std::chrono::hours(1);
constexpr const char* kDefaultDomain = "app.mosaro.Mosaro";

// A callback that reaches the engine only while it exists.
template <class F>
auto weakly(std::weak_ptr<MosaroEngine> weak, F f) {
  // The locked pointer keeps the engine alive until the call returns, even if its last other owner
  // lets go meanwhile. The wrapper returns nothing, so callbacks that must answer, such as
  // drags.paused, lock the pointer themselves.
  return [weak = std::move(weak), f = std::move(f)](auto&&... args) {
    if (auto engine = weak.lock()) f(*engine, std::forward<decltype(args)>(args)...);
  };
}

}  // namespace

// --- Detectors made on first use

SystemTiling& MosaroEngine::tiling() {
  // The lock covers the check and the creation, so threads that ask at the same time get one
  // object. It is released on return: it does not guard what the caller then does with the
  // detector.
  std::lock_guard lock(lazyLock_);
  if (!tiling_) tiling_ = std::make_unique<SystemTiling>(*platform_, windows);
  return *tiling_;
}

UserEdits& MosaroEngine::userEdits() {
  std::lock_guard lock(lazyLock_);
  if (!userEdits_) userEdits_ = std::make_unique<UserEdits>(*platform_, windows);
  return *userEdits_;
}

LiveMover& MosaroEngine::liveMover() {
  std::lock_guard lock(lazyLock_);
  if (!liveMover_) liveMover_ = std::make_unique<LiveMover>(*platform_, windows);
  return *liveMover_;
}

WindowDrags& MosaroEngine::windowDrags() {
  std::lock_guard lock(lazyLock_);
  if (!windowDrags_) windowDrags_ = std::make_unique<WindowDrags>(*platform_, windows);
  return *windowDrags_;
}

MoveSender& MosaroEngine::moveSender() {
  if (!moveSender_) moveSender_ = std::make_unique<MoveSender>(*this);
  return *moveSender_;
}

bool MosaroEngine::heldByHand(std::int32_t pid, std::uint32_t wid) {
  // Asked of every window a batch moves: the server is asked for the buttons only about a window the
  // hand took hold of.
  if (!userEdits().holds(pid, wid) && !windowDrags().holds(pid, wid)) return false;
  // Any button counts. A hold whose button has been let go answers false, even if a detector still
  // remembers it.
  return platform_->input().pressedMouseButtons() != 0;
}

std::string MosaroEngine::bundleOf(std::int32_t pid) {
  // An application that is gone and one without a bundle identifier both give empty text.
  const auto app = platform_->workspace().runningApplication(pid);
  return app && app->bundleIdentifier ? platformText(*app->bundleIdentifier) : std::string();
}

// --- Start-up

void MosaroEngine::start() {
  // A second call must do nothing, or each observer would be added again and its events sent
  // twice.
  if (started) return;
  started = true;
  // The engine must already be owned by a shared_ptr here; otherwise this pointer is empty and the
  // callbacks made from it would silently do nothing.
  const std::weak_ptr<MosaroEngine> weak = weak_from_this();
  platform::Workspace& workspace = platform_->workspace();
  platform::MainLoop& loop = platform_->mainLoop();

  const auto observe = [&](WorkspaceEvent event, auto handler) {
    observers_.push_back(workspace.addObserver(event, weakly(weak, handler)));
  };
  observe(WorkspaceEvent::didActivateApplication,
          [](MosaroEngine& e, const WorkspaceNotification& note) { e.appActivated(note); });
  observe(WorkspaceEvent::didLaunchApplication,
          [](MosaroEngine& e, const WorkspaceNotification& note) { e.appLaunched(note); });
  observe(WorkspaceEvent::didTerminateApplication,
          [](MosaroEngine& e, const WorkspaceNotification& note) { e.appTerminated(note); });
  // Waking is observed twice: here because the screens may have changed, and in the loop below to
  // tell that the sleep is over.
  observe(WorkspaceEvent::didWake, [](MosaroEngine& e, const WorkspaceNotification&) { e.screensChanged(); });
  observe(WorkspaceEvent::screensDidWake, [](MosaroEngine& e, const WorkspaceNotification&) { e.screensChanged(); });
  observe(WorkspaceEvent::activeSpaceDidChange,
          [](MosaroEngine& e, const WorkspaceNotification&) { e.desktopChanged(); });
  observe(WorkspaceEvent::windowManagerDidChange,
          [](MosaroEngine& e, const WorkspaceNotification&) { e.windowManagerChanged(); });
  // Nothing merges these events: a sleep that raises both willSleep and screensDidSleep emits
  // power(true) twice.
  for (const auto& power : {std::pair{WorkspaceEvent::willSleep, true},
                             std::pair{WorkspaceEvent::screensDidSleep, true},
                             std::pair{WorkspaceEvent::didWake, false},
                             std::pair{WorkspaceEvent::screensDidWake, false}}) {
    const bool asleep = power.second;
    observe(power.first, [asleep](MosaroEngine& e, const WorkspaceNotification&) { e.emit(events::power(asleep)); });
  }
  observers_.push_back(
      platform_->screens().onParametersChanged(weakly(weak, [](MosaroEngine& e) { e.screensChanged(); })));
  // Without its desktop the program can do nothing more: it ends the normal way, saving what is pending.
  observers_.push_back(platform_->onConnectionLost([] {
    debugLog("X server connection lost");
    // The application's quit request, posted: whoever runs the program's loop ends it its own way.
    if (QCoreApplication* app = QCoreApplication::instance()) {
      QMetaObject::invokeMethod(app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    }
  }));

  const std::int32_t own = platform_->system().processId();
  // This program is left out, as in appActivated, so lastFrontPid names the application the user
  // works in even while one of this program's own windows is in front.
  if (const auto front = workspace.frontmostApplication(); front && front->processIdentifier != own) {
    lastFrontPid = pid(*front);
  }

  // Components may be null, so each is tested before use, here and inside the callbacks.
  if (hotkeys) {
    hotkeys->install(weakly(weak, [](MosaroEngine& e, int id) { e.emit(events::hotkey(id)); }));
    hotkeys->watchHeld(weakly(weak, [](MosaroEngine& e, int id, bool held) { e.emit(events::hotkeyHeld(id, held)); }));
  }

  windows.onPlaced = weakly(weak, [](MosaroEngine& e, std::int32_t pid, std::uint32_t wid, platform::Rect target,
                                     platform::Rect actual, platform::Rect before) {
    e.tiling().record(pid, wid, target, actual, before);
  });
  // A move reaches the tiling detector and the overlays at once, while the event waits in
  // windowsMoved until the windows have come to rest.
  windows.onMoved = weakly(weak, [](MosaroEngine& e, std::int32_t pid, std::uint32_t wid) {
    e.tiling().windowChanged(pid, wid);
    if (e.overlays) e.overlays->windowsChanged();
    e.windowsMoved();
  });
  windows.onMotion = weakly(weak, [](MosaroEngine& e, std::int32_t pid, std::uint32_t wid, bool resized) {
    // The tests leave only motion by the user's hand. A drag of an overlay handle, a placement by
    // the program and a press on one of its own windows each end the handler before a detector
    // hears of it.
    if (e.overlays && e.overlays->dragging()) return;
    // Where this program just put the window: its own move, not a drag or a hand resize.
    if (e.windows.placedByProgram(pid, wid)) return;
    if (e.userEdits().pressOnOwnWindow()) return;
    // User edits are about sizes, so a plain move goes to the drag detector only; a resize goes to
    // both.
    if (resized) e.userEdits().moved(pid, wid);
    e.windowDrags().motion(pid, wid, resized);
  });

  WindowDrags& drags = windowDrags();
  // Set along with onDrag before start(), so that the detector never runs without them. Once the
  // engine is gone the answer is false, meaning not paused.
  drags.paused = [weak] {
    const auto e = weak.lock();
    return e && e->overlays && e->overlays->dragging();
  };
  drags.onDrag = weakly(weak, [](MosaroEngine& e, const JsonValue& payload) { e.emit(events::windowDrag(payload)); });
  drags.start();

  UserEdits& edits = userEdits();
  edits.onEdit = weakly(weak, [](MosaroEngine& e, const std::vector<events::EditedWindow>& list, bool command) {
    e.emit(events::userEdit(list, command));
  });
  // The live mover and the window placement below both find minimum sizes; they emit the same
  // event, so its receiver need not know which one met the limit.
  liveMover().onMinimum = weakly(weak, [](MosaroEngine& e, std::int32_t pid, double w, double h) {
    e.emit(events::minsize(e.bundleOf(pid), w, h));
  });
  edits.start();

  if (overlays) {
    overlays->onGrip = weakly(weak, [](MosaroEngine& e, const JsonValue& payload) {
      // What moves while a handle is held is this program's doing, even after its drag ended early.
      if (const auto phase = payload.find("phase"); phase != payload.end() && *phase == "down") {
        e.userEdits().pressTakenByProgram();
      }
      // Sent for every phase, and for "down" only after the press was marked as the program's own,
      // so whatever the event sets off already finds the mark.
      e.emit(events::grip(payload));
    });
    overlays->onStackPick = weakly(weak, [](MosaroEngine& e, const std::string& id, const std::string& bundle,
                                            const std::vector<std::uint32_t>& order) {
      e.emit(events::stackPick(id, bundle, order));
    });
  }

  windows.onMinimumSize = weakly(weak, [](MosaroEngine& e, std::int32_t pid, double w, double h) {
    e.emit(events::minsize(e.bundleOf(pid), w, h));
  });

  tiling().start();

  windows.onFocusChange = weakly(weak, [](MosaroEngine& e, std::int32_t pid) {
    e.tiling().check(pid);
    if (e.overlays) e.overlays->windowsChanged();
  });
  // The detectors learn of the change before the event goes out, so whoever reacts to it finds
  // them up to date.
  windows.onChange = weakly(weak, [](MosaroEngine& e, std::int32_t pid) {
    e.tiling().windowsChanged(pid);
    e.windowDrags().windowsChanged(pid);
    e.emit(events::windows(pid, e.bundleOf(pid)));
  });

  if (tray) tray->install();
  if (mainMenu) mainMenu->install();
  if (toasts) {
    toasts->onButton = weakly(weak, [](MosaroEngine& e, const std::string& toast, const std::string& button) {
      e.emit(events::toast(toast, button));
    });
  }
  if (linkKeys) linkKeys->setUp();
  if (displays) {
    // Set before start(), so a change reported during the start is not lost.
    displays->onChange = weakly(weak, [](MosaroEngine& e) { e.emit(events::display()); });
    displays->start();
  }
  if (guardLink) guardLink->start();
  if (updates) {
    updates->onReminder = weakly(weak, [](MosaroEngine& e, const std::string& version, const std::string& build) {
      // The badge goes on with the reminder and off again in onSeen; both handlers test the tray,
      // since the engine may run without one.
      if (e.tray) e.tray->setBadge(true);
      e.emit(events::updateAvailable(version, build));
    });
    updates->onSeen = weakly(weak, [](MosaroEngine& e) {
      if (e.tray) e.tray->setBadge(false);
      e.emit(events::updateSeen());
    });
    updates->start();
  }

  // Logged once now, as the timer's first turn comes only after an hour.
  logMemory();
  memoryTimer_.timer = loop.every(kMemoryPeriod, weakly(weak, [](MosaroEngine& e) { e.logMemory(); }));
  // Said once where the system names why (the X server lacks Composite): every glide of the run is a jump.
  if (!platform_->system().screenCaptureAllowed()) {
    // An empty reason logs nothing, even though pictures are not allowed.
    if (const std::string reason = platform_->system().screenCaptureRefusal(); !reason.empty())
      debugLog("glide: no window pictures: " + reason + "; windows jump into place");
  }

  // Comes last because, with access already granted, it observes windows and emits the trust event
  // at once; the handlers set above must be in place by then.
  observeWindowsWhenTrusted();
}

void MosaroEngine::observeWindowsWhenTrusted() {
  const std::weak_ptr<MosaroEngine> weak = weak_from_this();
  // Without access this starts a poll and returns; with access it goes on below. It is entered
  // again after each loss and each new grant, so everything up to the trustSetUp_ test must bear
  // repeating.
  if (!platform_->accessibility().isProcessTrusted(false)) {
    if (!untrustLogged_) {
      // Said once: the poll below asks again quietly.
      untrustLogged_ = true;
      const std::string reason = platform_->accessibility().untrustedReason();
      debugLog("windows: no access" + (reason.empty() ? std::string() : ": " + reason));
    }
    // Repeated calls without access share one poll instead of stacking timers.
    if (!trustTimer_.timer.active()) {
      trustTimer_.timer = platform_->mainLoop().every(kTrustPoll, weakly(weak, [](MosaroEngine& e) {
        if (!e.platform_->accessibility().isProcessTrusted(false)) return;
        // Cancelled before the call below, because an active trust timer means "waiting for
        // access" to noticeTrustLost, takeUpTrust and appLaunched.
        e.trustTimer_.timer.cancel();
        e.observeWindowsWhenTrusted();
      }));
    }
    return;
  }
  // Logged only if the refusal was logged too. Clearing the flag lets a later loss be logged
  // again.
  if (std::exchange(untrustLogged_, false)) debugLog("windows: access granted");
  // Applications that started while access was missing were not observed at their launch; they are
  // caught up with here.
  for (const auto& [pid, app] : regularApps()) windows.observe(pid);
  // The first grant passes on to the one-time set-up below. Later grants find the flag set and
  // only emit the event, so option clicks and Mission Control are not started again.
  if (std::exchange(trustSetUp_, true)) {
    emit(events::trust());
    return;
  }

  optionClicks->frontPid = [weak] {
    const auto e = weak.lock();
    return e ? e->lastFrontPid.load() : 0;
  };
  optionClicks->start();

  // The overlays' desktop mode; only overlays that live on one desktop must hide for Mission Control.
  const std::string domain = platform_->system().bundleValue(platform::BundleKey::identifier).value_or(kDefaultDomain);
  const auto setting = platform_->preferences().value(domain, "overlaySpaces");
  // A missing setting and one that is not text both give a null mode, which leaves Mission Control
  // unwatched.
  const std::string* mode = setting ? std::get_if<std::string>(&*setting) : nullptr;
  if (mode && (*mode == "stationary" || *mode == "managed")) {
    missionControl->onChange = weakly(weak, [](MosaroEngine& e, bool up) {
      if (e.overlays) e.overlays->setMissionControl(up);
    });
    missionControl->start();
  }

  // On the first grant the event is sent after the set-up, so its receiver can count on the
  // applications being observed already.
  emit(events::trust());
}

void MosaroEngine::noticeTrustLost() {
  // Does nothing before the first set-up, while the poll already waits, or while access still
  // holds. The call below starts the poll, which blocks this line the next time, so one loss is
  // told once.
  if (!trustSetUp_ || trustTimer_.timer.active() || platform_->accessibility().isProcessTrusted(false)) return;
  emit(events::trust(false));
  observeWindowsWhenTrusted();
}

void MosaroEngine::takeUpTrust() {
  platform_->mainLoop().post(weakly(weak_from_this(), [](MosaroEngine& e) {
    // Tested when the posted call runs, not when it was posted: if the poll has taken up the
    // access in between, its timer is no longer active and nothing happens twice.
    if (!e.trustTimer_.timer.active() || !e.platform_->accessibility().isProcessTrusted(false)) return;
    e.trustTimer_.timer.cancel();
    e.observeWindowsWhenTrusted();
  }));
}

void MosaroEngine::shutdown() {
  LiveMover* mover;
  {
    // Reads the pointer directly, since liveMover() would create a mover just to shut it down. The
    // lock is released before the mover's shutdown, so that may take its time without blocking the
    // other detectors.
    std::lock_guard lock(lazyLock_);
    mover = liveMover_.get();
  }
  if (mover) mover->shutdown();
}

// --- Handlers

void MosaroEngine::appActivated(const WorkspaceNotification& note) {
  if (!note.application) return;
  if (note.application->processIdentifier == platform_->system().processId()) return;
  const std::int32_t front = pid(*note.application);
  // Stored before the calls below, so that anything they lead to already reads the new front
  // application.
  lastFrontPid = front;
  tiling().check(front);
  if (overlays) overlays->windowsChanged();
}

void MosaroEngine::appLaunched(const WorkspaceNotification& note) {
  if (!note.application || note.application->activationPolicy != platform::ActivationPolicy::regular) return;
  const std::int32_t launched = pid(*note.application);
  // Access that came with this window (a manager that lists windows has started) is told before it, so
  // that the window is arranged.
  if (trustTimer_.timer.active() && platform_->accessibility().isProcessTrusted(false)) {
    trustTimer_.timer.cancel();
    observeWindowsWhenTrusted();
  }
  // This program "launches" on the desktop when its first panel or toast is shown: not an application.
  if (launched == platform_->system().processId()) return;
  // Without access the launch is still announced; observing is left to observeWindowsWhenTrusted,
  // which goes through the regular applications once access comes.
  if (platform_->accessibility().isProcessTrusted(false)) windows.observe(launched);
  const auto& bundle = note.application->bundleIdentifier;
  emit(events::apps("launched", launched, bundle ? platformText(*bundle) : std::string()));
}

void MosaroEngine::appTerminated(const WorkspaceNotification& note) {
  if (!note.application) return;
  const std::int32_t ended = note.application->processIdentifier;
  // The end of this program's own entry needs no clean-up and sends no event, but the check for
  // lost access below still runs.
  if (ended != platform_->system().processId()) {
    windows.unobserve(ended);
    windowDrags().windowsChanged(ended);
    // Otherwise mosaro_inspect would go on falling back to a process that has ended.
    if (lastFrontPid == ended) lastFrontPid = 0;
    tiling().forgetApplication(ended);
    const auto& bundle = note.application->bundleIdentifier;
    emit(events::apps("terminated", ended, bundle ? platformText(*bundle) : std::string()));
  }
  // Applications end together when the window manager stops listing windows (it ended, or one without
  // the list replaced it): the user is told that nothing is arranged until one lists them again. The
  // manager's end may be heard a moment after its windows went.
  noticeTrustLost();
  // Skipped when the check just above found access lost, as the poll is then active. Otherwise one
  // more look follows 1.5 seconds later; cancelling first means that a row of endings leads to a
  // single look after the last.
  if (trustSetUp_ && !trustTimer_.timer.active()) {
    trustLossCheck_.timer.cancel();
    trustLossCheck_.timer =
        platform_->mainLoop().after(kTrustPoll, weakly(weak_from_this(), [](MosaroEngine& e) { e.noticeTrustLost(); }));
  }
}

void MosaroEngine::screensChanged() {
  // Each call restarts the wait, so a burst gives one event: a wake at 0 ms and a screen change at
  // 300 ms emit it once, at 1100 ms.
  screensWork_.timer.cancel();
  screensWork_.timer = platform_->mainLoop().after(
      kScreensDelay, weakly(weak_from_this(), [](MosaroEngine& e) { e.emit(events::screens()); }));
}

void MosaroEngine::desktopChanged() {
  // The overlays are parked before the event, so they do not stay over the new desktop while its
  // receiver works.
  if (overlays) overlays->parkAll();
  emit(events::desktop());
}

void MosaroEngine::windowManagerChanged() {
  // Only the last of several quick changes counts: the windows are asked again 1.5 seconds after
  // it. The list of missed windows is read at that time, not now.
  managerWork_.timer.cancel();
  managerWork_.timer = platform_->mainLoop().after(kNewManagerDelay, weakly(weak_from_this(), [](MosaroEngine& e) {
    MoveBatch batch;
    batch.animate = false;
    // The library gave these up as refused: a new manager is a new chance for them.
    for (const auto& [pid, wid, target] : e.tiling().missed()) batch.moves.push_back({pid, wid, target});
    if (batch.moves.empty()) return;
    debugLog("window manager changed: asking " + std::to_string(batch.moves.size()) +
             " windows again for their places");
    applyMoves(e, batch);
  }));
}

void MosaroEngine::windowsMoved() {
  // Waits for a full second without a move: moves at 0, 400 and 900 ms give one event at 1900 ms,
  // and windows that keep moving at shorter gaps hold it back.
  movedWork_.timer.cancel();
  movedWork_.timer = platform_->mainLoop().after(
      kMovedDelay, weakly(weak_from_this(), [](MosaroEngine& e) { e.emit(events::windowsMoved()); }));
}

}  // namespace mosaro::host
