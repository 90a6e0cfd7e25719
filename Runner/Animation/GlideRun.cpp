/*
 * Carries out one glide from start to finish as a chain of callbacks, each stage calling the next.
 * start() groups the moves by screen, buildNext() makes an overlay for each group from held or
 * live pictures, show() brings the overlays up, slideAndMove() moves the real windows and times
 * the slides, refresh() blends in new pictures, and end() and stop() take it all down. Pending
 * callbacks hold the run through shared_from_this(), while `alive_` tells a late step whether the
 * animator it refers to still exists. A move that gets no picture is still carried out with the
 * others.
 */
#include "Animation/GlideRun.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Animation/Glide.h"
#include "Animation/Overlay.h"
#include "Engine/NativeLog.h"
#include "Overlays/FloatingPanel.h"
#include "platform/Platform.h"
#include "platform/layers/Transaction.h"

namespace mosaro::animation {
namespace {

// Overlays get this long to reach the screen before the windows move under them.
constexpr auto kShowBound = std::chrono::milliseconds(100);
// Serves as the blend time without a choreography, as the shortest cross-fade, and as the length
// of the overlays' fade-out in end().
constexpr double kLateOpacity = 0.12;

}  // namespace

// Working state for one screen, shared by the capture callbacks until addEntry() turns it into
// overlay layers. A `display` of 0 means that the screen cannot be captured.
struct GlideRun::Build {
  Group group;
  platform::Screen screen;
  std::uint32_t display = 0;
  std::vector<Rect> outlines;
  Rect region;
  // Every window the group moves, including those too covered to be pictured; `glidable` holds the
  // rest.
  std::set<std::uint32_t> moving;
  std::vector<host::WindowMove> glidable;
  std::map<std::uint32_t, QImage> pictures;
  QImage background;
  // Still windows pictured ahead, put back over the held background: window number and frame.
  std::vector<std::pair<std::uint32_t, Rect>> covers;
};

GlideRun::GlideRun(WindowAnimator& animator, std::vector<host::WindowMove> moves,
                   std::optional<host::Choreography> choreography, std::function<void(const host::WindowMove&)> move,
                   std::function<std::optional<platform::Rect>(const host::WindowMove&)> frame,
                   std::function<void()> returned)
    : animator_(animator),
      alive_(animator.alive()),
      moves_(std::move(moves)),
      choreography_(std::move(choreography)),
      move_(std::move(move)),
      frame_(std::move(frame)),
      returned_(std::move(returned)) {}

// Wraps a stage for later: the closure keeps the run alive, but the stage runs only if the
// animator is still there and its flag is still true. Otherwise the chain simply stops.
std::function<void()> GlideRun::step(std::function<void(GlideRun&)> next) {
  return [self = shared_from_this(), next = std::move(next)] {
    const auto alive = self->alive_.lock();
    if (alive && *alive) next(*self);
  };
}

long long GlideRun::elapsedMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(animator_.platform().mainLoop().now() - start_).count();
}

void GlideRun::mark(const char* label) { marks_.push_back(std::string(label) + " " + std::to_string(elapsedMs())); }

void GlideRun::shareableContent(std::function<void(const std::optional<platform::ShareableContent>&)> answer) {
  // One successful answer serves all screens while building. A failure is not kept, so the next
  // screen asks again.
  if (content_) {
    answer(content_);
    return;
  }
  auto self = shared_from_this();
  animator_.pictures().content([self, answer = std::move(answer)](std::optional<platform::ShareableContent> content) {
    if (content) self->content_ = std::move(content);
    self->mark("content");
    answer(self->content_);
  });
}

void GlideRun::sleepUntil(double mediaTime, std::function<void(GlideRun&)> next) {
  const double wait = mediaTime - layers::mediaTime();
  // A time already past runs the step at once, inside this call, so a late stage catches up
  // without a turn of the loop.
  if (!(wait > 0)) {
    next(*this);
    return;
  }
  const auto delay = std::chrono::round<Duration>(std::chrono::duration<double>(wait));
  // The loop holds the step alone: a run whose loop goes away goes with it.
  animator_.platform().mainLoop().after(delay, step(std::move(next)));
}

// --- Start

void GlideRun::start() {
  start_ = animator_.platform().mainLoop().now();
  // Two clocks are in use: the loop's time feeds the log marks, and media time dates the prepared
  // pictures and the animations.
  const double startTime = layers::mediaTime();
  animator_.cancelled = false;
  marks_.clear();
  platform::Platform& platform = animator_.platform();
  screens_ = platform.screens().screens();
  mainHeight_ = platform::mainScreenHeight(screens_);

  for (const host::WindowMove& m : moves_) {
    const auto a = screenContaining(m.from, screens_), b = screenContaining(m.to, screens_);
    // A move between screens joins no group because an overlay covers one screen only. It stays in
    // `moves_`, so the window still moves, without a picture.
    if (!a || !b || *a != *b) continue;
    auto group = std::find_if(groups_.begin(), groups_.end(), [&](const Group& g) { return g.screen == *a; });
    if (group == groups_.end()) group = groups_.insert(groups_.end(), Group{*a, {}});
    group->moves.push_back(m);
  }
  std::sort(groups_.begin(), groups_.end(), [](const Group& x, const Group& y) { return x.screen < y.screen; });

  // Prepared pictures are taken over only while young enough. The resets that follow run either
  // way, so no later run meets stale ones.
  if (animator_.prepared && startTime - animator_.prepared->taken < WindowAnimator::kPreparedLife)
    held_ = std::move(animator_.prepared);
  animator_.prepared.reset();
  animator_.preparing.reset();

  // Depths and frames are read once, before anything moves, so all groups are judged by the same
  // state of the desktop.
  depth_ = depthOrder(platform.windowServer());
  frames_ = onScreenFrames(platform.windowServer());
  buildNext();
}

// --- Build, one screen at a time

void GlideRun::buildNext() {
  if (nextGroup_ >= groups_.size()) {
    show();
    return;
  }
  auto b = std::make_shared<Build>();
  // The index advances before any early return, so each `return buildNext()` below skips this
  // screen and goes on to the next.
  b->group = groups_[nextGroup_++];
  b->screen = screens_[b->group.screen];
  b->display = b->screen.displayId;
  if (choreography_) {
    for (const Rect& outline : choreography_->outlines) {
      const auto on = screenContaining(outline, screens_);
      if (on && *on == b->group.screen) b->outlines.push_back(outline);
    }
  }
  std::optional<Rect> all;
  for (const host::WindowMove& m : b->group.moves) {
    // The region joins old and new frames, so the whole path fits on the overlay: from x 0-400 to
    // x 600-1000 it spans 0-1000.
    all = unite(all.value_or(m.from.standardized()), m.from.standardized());
    all = unite(*all, m.to.standardized());
  }
  for (const Rect& outline : b->outlines) all = all ? unite(*all, outline.standardized()) : outline.standardized();
  b->region = all ? regionOn(*all, b->screen, mainHeight_) : Rect{};
  if (!(b->region.width() > 0) || !(b->region.height() > 0)) return buildNext();

  // The set must be complete before covered() runs, or a window about to move away could count as
  // cover.
  for (const host::WindowMove& m : b->group.moves) b->moving.insert(m.wid);
  for (const host::WindowMove& m : b->group.moves)
    if (!covered(m, frames_, depth_, b->moving)) b->glidable.push_back(m);
  if (b->glidable.empty() || b->display == 0) return buildNext();

  // Held pictures finish the screen within this call; live ones answer later, and buildLive() then
  // continues the chain itself.
  if (buildFromHeld(*b)) {
    mark("ready");
    addEntry(*b);
    return buildNext();
  }
  buildLive(std::move(b));
}

// All or nothing: one missing or outdated picture sends the whole screen to live capture. Pictures
// and covers are filled in only after the last check, so a refusal leaves none behind.
bool GlideRun::buildFromHeld(Build& b) {
  if (!held_) return false;
  const auto background = held_->backgrounds.find(b.display);
  if (background == held_->backgrounds.end() || !containsRect(background->second.region, b.region)) return false;
  for (const host::WindowMove& m : b.glidable) {
    const auto image = held_->images.find(m.wid);
    const auto frame = held_->frames.find(m.wid);
    // A window that has moved or changed size since its picture was taken would start its glide
    // from the wrong place.
    if (image == held_->images.end() || frame == held_->frames.end() || !near(frame->second, m.from)) return false;
  }
  const QImage& whole = background->second.image;
  const Rect& source = background->second.region;
  // Pixels per point. A source 1000 points wide with an image of 2000 pixels gives 2, so a region
  // starting 100 points in is cut from pixel 200. The edges round outward to whole pixels.
  const double k = whole.width() / std::max(1.0, source.width());
  const double x0 = std::floor((b.region.minX() - source.minX()) * k), y0 = std::floor((b.region.minY() - source.minY()) * k);
  const double x1 = std::ceil((b.region.maxX() - source.minX()) * k), y1 = std::ceil((b.region.maxY() - source.minY()) * k);
  const QRect cut(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
  // Rounding outward can pass the image's edge, and QImage::copy() would fill that part with empty
  // pixels instead of failing.
  if (cut.isEmpty() || !whole.rect().contains(cut)) return false;
  b.background = whole.copy(cut);
  if (b.background.isNull()) return false;

  for (const host::WindowMove& m : b.glidable) b.pictures[m.wid] = held_->images.at(m.wid);
  for (const auto& [wid, frame] : held_->frames) {
    if (b.moving.count(wid)) continue;
    const auto now = frames_.find(wid);
    // A still window that has since moved, closed or left the region is not put back.
    if (now == frames_.end() || !near(now->second, frame) || !intersection(frame, b.region)) continue;
    b.covers.emplace_back(wid, frame);
  }
  return true;
}

void GlideRun::buildLive(std::shared_ptr<Build> b) {
  shareableContent([self = shared_from_this(), b](const std::optional<platform::ShareableContent>& content) {
    // A failure here, at the display lookup or at the background costs only this screen: the chain
    // goes on and its windows move without pictures.
    if (!content) return self->buildNext();
    const auto& displays = content->displays;
    const auto display = std::find_if(displays.begin(), displays.end(),
                                      [&](const platform::ShareableDisplay& d) { return d.displayId == b->display; });
    if (display == displays.end()) return self->buildNext();
    std::vector<CaptureItem> items;
    for (const host::WindowMove& m : b->glidable) {
      const auto& windows = content->windows;
      const auto w = std::find_if(windows.begin(), windows.end(),
                                  [&](const platform::ShareableWindow& sw) { return sw.number == m.wid; });
      // A window not in the list gets no item and so no glide, but its move still happens.
      if (w != windows.end()) items.push_back({m.wid, *w, m.from.standardized().size, b->screen.backingScale});
    }
    // The content and display are copied into the callback because the reference and the iterator
    // are not valid beyond this call.
    self->animator_.pictures().capture(std::move(items), [self, b, content = *content, display = *display](
                                                              std::map<std::uint32_t, QImage> pictures) {
      const auto alive = self->alive_.lock();
      if (!alive || !*alive) return;
      b->pictures = std::move(pictures);
      // Only windows that really got a picture are left out of the background. One whose capture
      // failed stays visible there instead of disappearing.
      std::vector<std::uint32_t> without;
      for (const auto& w : content.windows)
        if (b->pictures.count(w.number)) without.push_back(w.number);
      // This process's own windows are left out too; show() can cut a hole in the overlay for the
      // main window.
      const std::int32_t own = self->animator_.platform().system().processId();
      for (const auto& w : content.windows)
        if (w.ownerPid == own) without.push_back(w.number);
      self->animator_.pictures().background(display, std::move(without), b->region, b->screen, self->mainHeight_,
                                            [self, b](std::optional<QImage> background) {
                                              const auto alive = self->alive_.lock();
                                              if (!alive || !*alive) return;
                                              if (background) {
                                                b->background = std::move(*background);
                                                self->addEntry(*b);
                                              }
                                              self->buildNext();
                                            });
    });
  });
}

void GlideRun::addEntry(const Build& b) {
  Entry entry;
  entry.overlay = std::make_shared<Overlay>(animator_.platform(), b.region);
  Overlay& overlay = *entry.overlay;
  // The canvas counts in the toolkit's units, not in the region's points.
  overlay.addLayer(b.background, QRectF(0, 0, overlay.width(), overlay.height()), false);

  // Layers go in from back to front: background, still windows, outlines, gliding windows. Within
  // the covers and the glides the front-most window comes last, so the real stacking is kept.
  auto covers = b.covers;
  backToFront(covers, depth_, [](const auto& c) { return c.first; });
  for (const auto& [wid, frame] : covers) {
    if (!held_) break;
    const auto image = held_->images.find(wid);
    if (image != held_->images.end()) overlay.addLayer(image->second, overlay.canvasRect(frame), false);
  }
  for (const Rect& outline : b.outlines) entry.outlines.push_back(overlay.addOutline(overlay.canvasRect(outline)));

  auto glidable = b.glidable;
  backToFront(glidable, depth_, [](const host::WindowMove& m) { return m.wid; });
  for (const host::WindowMove& m : glidable) {
    const auto picture = b.pictures.find(m.wid);
    // No picture, no glide. An entry may end up without glides and still show its background.
    if (picture != b.pictures.end()) entry.glides.push_back(std::make_shared<Glide>(m, picture->second, overlay));
  }
  entries_.push_back(std::move(entry));
}

// --- Show

void GlideRun::show() {
  mark("snapshots");
  // With no overlay there is nothing to animate: the windows move at once and the caller is told
  // straight away.
  if (entries_.empty()) {
    for (const host::WindowMove& m : moves_) move_(m);
    returned_();
    return;
  }
  std::optional<Rect> mainFrame;
  // Only a visible main window that has the focus and sits at the normal level gets a hole; it is
  // measured on each overlay's canvas and cut only where the two meet.
  if (const auto window = animator_.mainWindow(); window && window->isVisible() && window->isKeyWindow() && window->level() == 0)
    mainFrame = window->frame();

  animator_.live.clear();
  for (Entry& entry : entries_) {
    Overlay& overlay = *entry.overlay;
    overlay.setLevel(host::FloatingPanel::kGlideLevel);
    if (mainFrame) {
      const QRectF hole = overlay.canvasRect(*mainFrame);
      if (hole.intersects(QRectF(0, 0, overlay.width(), overlay.height()))) overlay.setHole(hole);
    }
    overlay.orderFront();
    animator_.live.push_back(entry.overlay);
  }
  if (choreography_) {
    if (choreography_->previewFades)
      animator_.overlays().fadeOutPreview(choreography_->travel);
    else
      animator_.overlays().clearPreview();
    animator_.watchClicks();
  }

  // The windows move only once the overlays are on screen, or after a short bound.
  // The bound's timer holds the step; the overlays only reach it while it waits.
  auto waiting = std::make_shared<int>(0);
  // A step that can be used once, shared by the paint callbacks and the timer. Whoever comes first
  // swaps it for null before calling it, so the windows cannot be moved twice.
  auto go = std::make_shared<std::function<void()>>(step([](GlideRun& run) { run.slideAndMove(); }));
  const auto once = [](const std::shared_ptr<std::function<void()>>& g) {
    if (auto next = std::exchange(*g, nullptr)) next();
  };
  for (const Entry& entry : entries_) {
    if (entry.overlay->painted()) continue;
    ++*waiting;
    entry.overlay->whenPainted([waiting, weak = std::weak_ptr<std::function<void()>>(go), once] {
      // With two overlays the count goes from 2 to 1 to 0, and only the last paint starts the
      // slides. If one never paints, the timer does.
      if (--*waiting > 0) return;
      if (const auto g = weak.lock()) once(g);
    });
  }
  // Commits the layers just built, so that there is something to paint while waiting.
  layers::Transaction::flush();
  if (*waiting == 0) return once(go);
  animator_.platform().mainLoop().after(kShowBound, [go, once] { once(go); });
}

// --- Slide and move

void GlideRun::slideAndMove() {
  // The windows move under the overlays first, then the slides are timed: the overlays are painted on
  // this thread, and moves that take a while would otherwise eat the first frames of every slide.
  layers::Transaction::flush();
  for (const host::WindowMove& m : moves_) move_(m);
  mark("moves");
  // Starting 30 ms ahead leaves time to add all the animations before the first one is due.
  const double base = layers::mediaTime() + 0.03;
  for (Entry& entry : entries_) {
    for (const auto& glide : entry.glides) {
      if (choreography_) {
        const auto& order = choreography_->order;
        // The place in the order sets the delay: with a stagger of 0.04, index 2 begins 0.08 s
        // after the base. A window not listed gets the list's size as its index and starts after
        // all listed ones.
        const auto at = std::find(order.begin(), order.end(), glide->move.wid);
        const double index = static_cast<double>(at - order.begin());
        const double begin = base + index * choreography_->stagger;
        const double travel = choreography_->travel;
        glide->slide(begin, choreography_->lift, choreography_->zoom, [travel] {
          return layers::Animation::basic("", {}, {}, travel, host::Choreography::curve());
        });
        // Landings hold plain pointers into `entries_`, so the entries must live until the last
        // landing has been dealt with; stop() clears both together.
        landings_.push_back({glide.get(), entry.overlay.get(), begin + travel});
      } else {
        glide->slide(base, false, true, [] {
          return layers::Animation::basic("", {}, {}, 0.28, layers::TimingFunction{0.2, 0.9, 0.25, 1.0});
        });
        landings_.push_back({glide.get(), entry.overlay.get(), base + 0.28});
      }
    }
  }
  layers::Transaction::flush();

  // The outlines of an overlay fade together, as the one layer that holds them.
  std::vector<std::shared_ptr<layers::Layer>> outlines;
  for (const Entry& entry : entries_)
    if (!entry.outlines.empty() && entry.overlay->outlines()) outlines.push_back(entry.overlay->outlines());
  if (!outlines.empty() && !landings_.empty()) {
    const auto [first, last] = std::minmax_element(landings_.begin(), landings_.end(),
                                                   [](const Landing& a, const Landing& b) { return a.time < b.time; });
    // Landings at 10.4 and 10.5 give a fade from 10.3 lasting min(0.35, 0.35) s; a single landing
    // at 10.4 gives 0.25 s.
    const double begin = first->time - 0.1;
    const double duration = std::min(last->time + 0.15 - begin, 0.35);
    layers::TransactionScope transaction;
    for (const auto& outline : outlines) {
      auto fade = layers::Animation::basic("opacity", 1.0, 0.0, duration);
      fade.beginTime = begin;
      fade.fillMode = layers::FillMode::backwards;
      outline->addAnimation(std::move(fade), "opacity");
      // The layer is already at 0; the backwards fill keeps the outlines visible until the fade
      // begins.
      outline->setOpacity(0);
    }
  }

  blend_ = choreography_ ? choreography_->blend : kLateOpacity;
  // refresh() waits for one landing after another, so they must be in order of time. Equal times
  // keep the order in which they were added.
  std::stable_sort(landings_.begin(), landings_.end(), [](const Landing& a, const Landing& b) { return a.time < b.time; });
  refresh(0);
}

// --- Fresh pictures, one landing after another

void GlideRun::refresh(std::size_t index) {
  if (index >= landings_.size()) {
    mark("fresh");
    return end();
  }
  const Landing landing = landings_[index];
  // Wakes 50 ms before the blend is due, to have time for fetching the picture: for a landing at
  // 10.5 and a blend of 0.12, at 10.33.
  sleepUntil(landing.time - blend_ - 0.05, [landing, index](GlideRun& run) {
    if (run.animator_.cancelled) {
      run.mark("fresh");
      return run.end();
    }
    const host::WindowMove& m = landing.glide->move;
    // Where the window really went may differ from the request; without an answer the requested
    // frame is used.
    const auto obtained = run.frame_ ? run.frame_(m) : std::nullopt;
    const Rect landed = obtained.value_or(m.to).standardized();
    const auto self = run.shared_from_this();
    // Asks for new content instead of using shareableContent(), whose kept list dates from before
    // the windows moved.
    run.animator_.pictures().content([self, landing, index, landed](std::optional<platform::ShareableContent> content) {
      const auto alive = self->alive_.lock();
      if (!alive || !*alive) return;
      // A failed step skips this landing only. Its glide stays unrevealed, which end() notices.
      if (!content) return self->refresh(index + 1);
      const auto& windows = content->windows;
      const auto w = std::find_if(windows.begin(), windows.end(), [&](const platform::ShareableWindow& sw) {
        return sw.number == landing.glide->move.wid;
      });
      if (w == windows.end()) return self->refresh(index + 1);
      self->animator_.pictures().snapshot(
          w->number, landed.size, landing.overlay->scale(), [self, landing, index, landed](std::optional<QImage> picture) {
            const auto alive = self->alive_.lock();
            if (!alive || !*alive) return;
            if (picture) {
              const double now = layers::mediaTime();
              // The blend should end at the landing, but cannot start in the past. For a landing
              // at 10.5 and a blend of 0.2 it starts at 10.3; if the picture arrives at 10.45 it
              // starts then and takes the minimum of 0.12 s, until 10.57.
              const double begin = std::max(landing.time - self->blend_, now);
              const double duration = std::max(kLateOpacity, landing.time - begin);
              landing.glide->blend(*picture, landing.overlay->canvasRect(landed), begin, duration, landing.time);
              self->fadeEnd_ = std::max(self->fadeEnd_, begin + duration);
            }
            // The next landing is handled only after this one has been answered, with or without a
            // picture.
            self->refresh(index + 1);
          });
    });
  });
}

// --- End

void GlideRun::end() {
  if (animator_.cancelled || landings_.empty()) return stop();
  double lastLanding = 0;
  for (const Landing& l : landings_) lastLanding = std::max(lastLanding, l.time);
  // The 0.18 s outlast the 0.15 s correction in Glide::blend(), and 0.03 s follow the last
  // cross-fade. A landing at 10.5 and a fade until 10.57 give max(10.68, 10.60) = 10.68.
  const double target = std::max(lastLanding + 0.18, fadeEnd_ + 0.03);
  sleepUntil(target, [](GlideRun& run) {
    bool allFresh = true;
    for (const Entry& entry : run.entries_)
      for (const auto& glide : entry.glides) allFresh = allFresh && glide->revealed;
    // With every glide showing its fresh picture, the overlays can go at once. A single old
    // picture makes them all fade instead, which softens the change to the real windows.
    if (allFresh || run.animator_.cancelled) return run.stop();
    for (const Entry& entry : run.entries_) entry.overlay->fadeOut(kLateOpacity);
    run.sleepUntil(layers::mediaTime() + kLateOpacity, [](GlideRun& r) { r.stop(); });
  });
}

void GlideRun::stop() {
  // Must come before the clearing below, since the log line counts the glides in `entries_`.
  host::debugLog(logLine());
  animator_.finish();
  // What the run held (overlays, pictures) goes before the caller hears that it returned.
  entries_.clear();
  landings_.clear();
  held_.reset();
  content_.reset();
  returned_();
}

std::string GlideRun::logLine() const {
  std::size_t pictures = 0, fresh = 0;
  for (const Entry& entry : entries_) {
    // Counts glides, so the number falls below the moves when windows were covered, changed
    // screens or could not be captured.
    pictures += entry.glides.size();
    for (const auto& glide : entry.glides) fresh += glide->revealed ? 1 : 0;
  }
  std::string line = "glide";
  if (choreography_) line += choreography_->stagger > 0 ? " (arrange)" : " (release)";
  line += ": " + std::to_string(moves_.size()) + " moves, " + std::to_string(pictures) + " pictures, " +
          std::to_string(fresh) + " fresh";
  if (animator_.cancelled) line += ", ended by a click";
  line += "; ms: ";
  // Each mark is a label and the milliseconds since start(), such as "moves 85", in the order the
  // stages were reached.
  for (std::size_t i = 0; i < marks_.size(); ++i) line += (i ? ", " : "") + marks_[i];
  line += ", end " + std::to_string(elapsedMs());
  return line;
}

}  // namespace mosaro::animation
