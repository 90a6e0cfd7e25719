/*
 * Decides whether a batch of window moves glides or jumps, and keeps at most one glide going at a
 * time. apply hands a glide to a GlideRun on the main loop and holds `busy` until the run reports
 * back; finish, called by a watchdog or by a click elsewhere, hides the overlays and asks the run
 * to stop. prepare takes pictures ahead of a batch, and covering hides a window behind a picture
 * of its screen while some work runs. Their steps are chained callbacks on the main loop, which
 * look at the shared `alive_` flag before they touch the animator.
 */
#include "Animation/WindowAnimator.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <set>

#include "Animation/GlideRun.h"
#include "Animation/Overlay.h"
#include "Engine/NativeLog.h"
#include "Overlays/WindowSpace.h"
#include "platform/Platform.h"
#include "platform/layers/Transaction.h"

namespace mosaro::host {

const layers::TimingFunction& Choreography::curve() {
  // Kept in single precision, as the system's timing functions keep their control points.
  static const layers::TimingFunction curve{static_cast<double>(0.32f), static_cast<double>(0.72f), 0.0, 1.0};
  return curve;
}

}  // namespace mosaro::host

namespace mosaro::animation {
namespace {

// How long the cover stays once the probe is done.
constexpr auto kCoverLinger = std::chrono::milliseconds(80);

// Rounds up, so a wait is not shorter than the seconds asked for.
Duration seconds(double s) { return std::chrono::ceil<Duration>(std::chrono::duration<double>(s)); }

}  // namespace

WindowAnimator::WindowAnimator(platform::Platform& platform, host::DesktopOverlays& overlays,
                               MainWindowSource mainWindow)
    : platform_(platform),
      overlays_(overlays),
      mainWindow_(std::move(mainWindow)),
      pictures_(platform.mainLoop(), platform.pictures()) {}

// Callbacks still queued in the main loop hold this flag weakly and give up once it is gone or
// false.
WindowAnimator::~WindowAnimator() { *alive_ = false; }

bool WindowAnimator::canPicture() {
  // Pictures need somewhere to be shown: the widget toolkit must run.
  return platform_.system().screenCaptureAllowed() && platform_.pictures() &&
         qobject_cast<QApplication*>(QCoreApplication::instance());
}

// Hands back a copy of the screen, since the list it is found in ends with this call.
std::optional<platform::Screen> WindowAnimator::screenContaining(platform::Screens& screens, const Rect& r) {
  const auto list = screens.screens();
  const auto i = animation::screenContaining(r, list);
  return i ? std::optional<platform::Screen>(list[*i]) : std::nullopt;
}

// Both go together: emptying `preparing` also keeps a pass still under way from storing its
// pictures, as its token no longer matches.
void WindowAnimator::drop() {
  prepared.reset();
  preparing.reset();
}

// --- A batch

void WindowAnimator::apply(const std::vector<host::WindowMove>& moves, const std::optional<host::Choreography>& choreography,
                           std::function<void(const host::WindowMove&)> move,
                           std::function<std::optional<platform::Rect>(const host::WindowMove&)> frame,
                           std::function<void()> done) {
  // Nothing to move still counts as a finished batch: the preview and the prepared pictures go,
  // and `done` runs inside the call.
  if (moves.empty()) {
    if (choreography) overlays_.clearPreview();
    drop();
    if (done) done();
    return;
  }
  // A choreography glides even while `enabled` is off, but neither can start a second glide while
  // one is busy.
  const bool wanted = (enabled || choreography) && !busy && canPicture();
  // A glide's overlays go above every window: over a screen locker they would show the windows it hides.
  const bool locked = wanted && platform_.panelWindows() && platform_.panelWindows()->screenCoveredByOthers();
  const bool glides = wanted && !locked;
  if (!glides) {
    if (busy) host::debugLog("glide: busy, " + std::to_string(moves.size()) + " windows jump instead");
    if (locked) host::debugLog("glide: the screen is covered, " + std::to_string(moves.size()) + " windows jump instead");
    if (choreography) overlays_.clearPreview();
    drop();
    // The jump: all windows are moved inside this call, and `done` has run before it returns.
    for (const host::WindowMove& m : moves) move(m);
    if (done) done();
    return;
  }

  // Set before the run is even posted, so a batch arriving in between jumps.
  busy = true;
  // The watchdog allows the planned time plus one second: a glide planned for 0.4 s is ended after
  // 1.4 s. It does not clear `busy` itself; that happens when the run notices the cancellation and
  // returns.
  const double planned = plannedDuration(moves.size(), choreography);
  auto watchdog = std::make_shared<Timer>();
  *watchdog = platform_.mainLoop().after(seconds(planned + 1.0), [this, alive = std::weak_ptr<bool>(alive_)] {
    if (const auto a = alive.lock(); a && *a) finish();
  });
  animate(moves, choreography, std::move(move), std::move(frame),
          [this, choreography, done = std::move(done), watchdog, alive = std::weak_ptr<bool>(alive_)] {
            const auto a = alive.lock();
            if (!a || !*a) return;
            if (choreography) overlays_.clearPreview();
            // `busy` is still set here, so a batch that `done` itself applies jumps instead of
            // gliding.
            if (done) done();
            busy = false;
            watchdog->cancel();
          });
}

void WindowAnimator::animate(const std::vector<host::WindowMove>& moves, const std::optional<host::Choreography>& choreography,
                             std::function<void(const host::WindowMove&)> move,
                             std::function<std::optional<platform::Rect>(const host::WindowMove&)> frame,
                             std::function<void()> returned) {
  // The run starts from the main loop, after apply has returned, as a task started there would.
  auto run = std::make_shared<GlideRun>(*this, moves, choreography, std::move(move), std::move(frame), std::move(returned));
  // The posted closure owns the run until it starts. If the animator has gone by then, the run is
  // dropped without starting.
  platform_.mainLoop().post([run, alive = std::weak_ptr<bool>(alive_)] {
    if (const auto a = alive.lock(); a && *a) run->start();
  });
}

// Can be called more than once: with no overlays and no monitor left it just sets the flag again.
// The overlays disappear at once, while the run itself ends later, when it next looks at
// `cancelled`.
void WindowAnimator::finish() {
  cancelled = true;
  for (const auto& overlay : live) overlay->orderOut();
  live.clear();
  if (clickMonitor) {
    // The monitor may be the caller: it goes once its handler has returned.
    auto monitor = std::make_shared<platform::Subscription>(std::move(*clickMonitor));
    // A moved-from subscription still leaves the optional filled, so it is emptied here; a second
    // finish then finds no monitor.
    clickMonitor.reset();
    platform_.mainLoop().post([monitor] { monitor->cancel(); });
  }
}

void WindowAnimator::watchClicks() {
  using platform::InputEventType;
  const std::uint64_t mask = platform::eventMask(InputEventType::leftMouseDown) | platform::eventMask(InputEventType::rightMouseDown);
  auto monitor = platform_.input().addGlobalMonitor(mask, [this, alive = std::weak_ptr<bool>(alive_)](const platform::InputEvent& e) {
    const auto a = alive.lock();
    if (!a || !*a) return;
    // The system may also report clicks on our own windows, which are not another program's.
    const auto screens = platform_.screens().screens();
    // The event's location is turned into global top-left points first, then into the toolkit's
    // units, in which the frames of our own windows are given.
    const platform::Point topLeft = platform::toTopLeft(e.location, platform::mainScreenHeight(screens));
    const QPointF at = host::WindowSpace(platform_.panelWindows()).toWidgets(topLeft);
    // Rounded down rather than towards zero, for screens left of or above the main one: -0.5
    // belongs to pixel -1, not 0.
    const QPoint point(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
    for (const QWidget* w : QApplication::topLevelWidgets()) {
      // Windows that let clicks through do not count as hit. The overlays are such windows, and a
      // click over one would otherwise be taken for our own and leave the glide running.
      if (!w->isVisible() || (w->windowFlags() & Qt::WindowTransparentForInput) ||
          w->testAttribute(Qt::WA_TransparentForMouseEvents))
        continue;
      if (w->frameGeometry().contains(point)) return;
    }
    finish();
  });
  // If the system grants no monitor, the glide goes on without ending at clicks.
  if (monitor) clickMonitor.emplace(std::move(*monitor));
}

// --- Pictures taken ahead

void WindowAnimator::prepare(const std::vector<std::uint32_t>& windowNumbers) {
  // Whatever an earlier pass took or is still taking is given up first, even when no new pass can
  // start. The new pass then goes through the list of windows, their pictures and the desktops
  // behind them, and shows its result in `prepared` only when all of that is done.
  drop();
  if (!canPicture() || windowNumbers.empty()) return;
  // The token tells this pass from later ones; its callbacks compare it with `preparing` to learn
  // whether they still count.
  const std::uint64_t token = nextPass_++;
  preparing = token;

  // What the steps of one pass hand on to each other. The callbacks share it, so it lasts as long
  // as one of them is pending.
  struct Pass {
    std::vector<std::uint32_t> windows;
    std::uint64_t token = 0;
    platform::ShareableContent content;
    FrameMap frames;
    std::map<std::uint32_t, QImage> images;
    std::vector<std::uint32_t> without;
    std::vector<platform::Screen> screens;
    std::size_t next = 0;
    double mainHeight = 0;
    std::map<std::uint32_t, Prepared::Background> backgrounds;
  };
  auto pass = std::make_shared<Pass>();
  pass->windows = windowNumbers;
  pass->token = token;
  const std::weak_ptr<bool> alive = alive_;
  const auto live = [alive] {
    const auto a = alive.lock();
    return a && *a;
  };

  // Stores what the pass took, unless a newer pass or a drop came meanwhile.
  auto store = [this, pass, live] {
    if (!live() || preparing != pass->token) return;
    Prepared p;
    p.taken = layers::mediaTime();
    // Frames are kept just for windows whose picture came, so a frame in the result has a picture
    // to go with it.
    for (const auto& [wid, image] : pass->images)
      if (const auto f = pass->frames.find(wid); f != pass->frames.end()) p.frames[wid] = f->second;
    p.images = std::move(pass->images);
    p.backgrounds = std::move(pass->backgrounds);
    prepared = std::move(p);
    // `preparing` keeps the token after storing, so this timer can tell whether its own pictures
    // are still the current ones; those of a newer pass are left alone.
    platform_.mainLoop().after(std::chrono::seconds(static_cast<int>(kPreparedLife)), [this, alive = std::weak_ptr<bool>(alive_), token = pass->token] {
      const auto a = alive.lock();
      if (a && *a && preparing == token) drop();
    });
  };
  // Pictures the desktops one screen after another, then stores.
  auto backgrounds = std::make_shared<std::function<void()>>();
  *backgrounds = [this, pass, live, store, weakNext = std::weak_ptr<std::function<void()>>(backgrounds)] {
    // The function refers to itself weakly, as a strong reference would keep it alive for good.
    // Between two screens the callback waiting for the picture holds it through `next`.
    if (!live()) return;
    if (pass->next >= pass->screens.size()) return store();
    const platform::Screen screen = pass->screens[pass->next++];
    const auto next = weakNext.lock();
    const auto& displays = pass->content.displays;
    const auto display = std::find_if(displays.begin(), displays.end(),
                                      [&](const platform::ShareableDisplay& d) { return d.displayId == screen.displayId; });
    // A screen without a display number, or one the service does not list, is passed over and the
    // next one is tried.
    if (screen.displayId == 0 || display == displays.end()) return (*next)();
    const Rect region = regionOn(topLeftFrame(screen, pass->mainHeight), screen, pass->mainHeight);
    pictures_.background(*display, pass->without, region, screen, pass->mainHeight,
                         [pass, next, region, id = screen.displayId](std::optional<QImage> image) {
                           // A failed picture leaves this screen out of the result, and the pass
                           // still goes on to the others.
                           if (image) pass->backgrounds[id] = {std::move(*image), region};
                           (*next)();
                         });
  };

  platform_.mainLoop().post([this, pass, live, backgrounds] {
    if (!live()) return;
    pictures_.content([this, pass, live, backgrounds](std::optional<platform::ShareableContent> content) {
      // Without the list of windows the pass ends here and nothing is stored.
      if (!content) return;
      pass->content = std::move(*content);
      pass->frames = onScreenFrames(platform_.windowServer());
      const auto screens = platform_.screens().screens();
      pass->mainHeight = platform::mainScreenHeight(screens);
      std::vector<CaptureItem> items;
      for (std::uint32_t wid : pass->windows) {
        const auto frame = pass->frames.find(wid);
        const auto& windows = pass->content.windows;
        const auto w = std::find_if(windows.begin(), windows.end(), [&](const platform::ShareableWindow& s) { return s.number == wid; });
        // A window needs both a frame from the window server and an entry in the service's list;
        // one that has closed meanwhile is left out.
        if (frame == pass->frames.end() || w == windows.end()) continue;
        const auto on = animation::screenContaining(frame->second, screens);
        // A window on no known screen is pictured at scale 2.
        items.push_back({wid, *w, frame->second.standardized().size, on ? screens[*on].backingScale : 2.0});
      }
      pictures_.capture(std::move(items), [this, pass, live, backgrounds, screens](std::map<std::uint32_t, QImage> images) {
        if (!live()) return;
        pass->images = std::move(images);
        const std::int32_t own = platform_.system().processId();
        // The desktops are pictured without the windows that have a picture of their own and
        // without those of this process. A window whose picture failed stays part of the desktop
        // picture.
        for (const auto& w : pass->content.windows)
          if (pass->images.count(w.number)) pass->without.push_back(w.number);
        for (const auto& w : pass->content.windows)
          if (w.ownerPid == own) pass->without.push_back(w.number);
        // One desktop per screen, however many windows it holds: three windows on two screens give
        // two backgrounds. Screens without a pictured window get none.
        std::set<std::size_t> seen;
        for (const auto& [wid, image] : pass->images) {
          const auto frame = pass->frames.find(wid);
          if (frame == pass->frames.end()) continue;
          const auto on = animation::screenContaining(frame->second, screens);
          if (on && seen.insert(*on).second) pass->screens.push_back(screens[*on]);
        }
        (*backgrounds)();
      });
    });
  });
}

// --- The cover while a window's size is probed

void WindowAnimator::covering(std::int32_t, std::uint32_t wid, const platform::Rect& frame, std::function<void()> body) {
  // Without a cover the work runs inside the call; otherwise it starts later, from the main loop.
  if (!enabled || !canPicture()) {
    if (body) body();
    return;
  }
  // `work` runs exactly once, whichever way the cover goes.
  auto work = std::make_shared<std::function<void()>>(std::move(body));
  const auto runWork = [work] {
    // Emptied before it is called, so a second call, even one made from within the work, does
    // nothing.
    if (auto w = std::exchange(*work, nullptr)) w();
  };
  const std::weak_ptr<bool> alive = alive_;
  platform_.mainLoop().post([this, wid, frame, runWork, alive] {
    const auto a = alive.lock();
    // The work belongs to the caller and is still owed when the animator has gone before this
    // step; it then runs without a cover.
    if (!a || !*a) return runWork();
    const auto screens = platform_.screens().screens();
    const double mainHeight = platform::mainScreenHeight(screens);
    const auto on = animation::screenContaining(frame, screens);
    if (!on || screens[*on].displayId == 0) return runWork();
    const platform::Screen screen = screens[*on];
    pictures_.content([this, wid, runWork, screen, mainHeight](std::optional<platform::ShareableContent> content) {
      if (!content) return runWork();
      const auto display = std::find_if(content->displays.begin(), content->displays.end(),
                                        [&](const platform::ShareableDisplay& d) { return d.displayId == screen.displayId; });
      const Rect region = regionOn(topLeftFrame(screen, mainHeight), screen, mainHeight);
      // Written as a negated comparison so that a NaN size is turned away along with zero and
      // negative ones.
      if (display == content->displays.end() || !(region.width() > 0) || !(region.height() > 0)) return runWork();
      // No window is left out here: the picture shows the screen as it stands, the probed window
      // included, so the changes made beneath the cover stay out of sight.
      pictures_.background(*display, {}, region, screen, mainHeight, [this, wid, runWork, region](std::optional<QImage> image) {
        if (!image) return runWork();
        auto cover = std::make_shared<Overlay>(platform_, region);
        // The canvas counts in the toolkit's units, which a scaled screen makes larger than our points.
        cover->addLayer(*image, QRectF(0, 0, cover->width(), cover->height()), false);
        cover->setLevel(static_cast<int>(layerOf(platform_.windowServer(), wid)));
        // Placed directly above the probed window rather than in front of everything, so windows
        // that lie over that one stay over the cover too.
        cover->orderAbove(wid);
        const auto probe = [this, cover, runWork, alive = std::weak_ptr<bool>(alive_)] {
          runWork();
          // Looked at again because the work that has just run may have ended the animator; the
          // cover then goes at once, without the linger.
          const auto a = alive.lock();
          if (!a || !*a) return cover->orderOut();
          platform_.mainLoop().after(kCoverLinger, [cover] { cover->orderOut(); });
        };
        // The probe starts once the cover is on screen, or after a short bound; the bound's timer holds it.
        auto once = std::make_shared<std::function<void()>>(probe);
        const auto go = [](const std::shared_ptr<std::function<void()>>& o) {
          if (auto next = std::exchange(*o, nullptr)) next();
        };
        // Held weakly because the probe owns the cover: a strong reference in the cover's own list
        // of callbacks would tie the two together in a cycle.
        cover->whenPainted([weak = std::weak_ptr<std::function<void()>>(once), go] {
          if (const auto o = weak.lock()) go(o);
        });
        layers::Transaction::flush();
        // The flush may already have painted the cover; then there is nothing to wait for.
        if (cover->painted()) return go(once);
        // If the paint came first, this finds the function already taken and does nothing. If not,
        // the work starts after 100 ms, painted or not.
        platform_.mainLoop().after(std::chrono::milliseconds(100), [once, go] { go(once); });
      });
    });
  });
}

}  // namespace mosaro::animation
