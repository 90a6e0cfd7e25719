// Writing window frames: setting one frame with its corrections, measuring limits, live-move steps.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>

#include "Engine/AXAttribute.h"
#include "Engine/AXWindows.h"

namespace mosaro::host {
namespace {

using platform::AXElement;
using platform::Point;
using platform::Rect;
using platform::Size;

// The smallest frame a window's own size rules allow; only some platforms know it.
constexpr std::string_view minimumSizeAttribute = "AXMinimumSize";

double aspect(const Rect& r) { return r.size.width / std::max(1.0, r.size.height); }

// How long a frame this program wrote counts as its own when the window is seen there.
constexpr Duration kOwnMoveSpan = std::chrono::seconds(1);

bool usableTarget(const Rect& r) {
  return r.isFinite() && r.size.width >= 1 && r.size.height >= 1;
}

// The step in which a window grows along one axis, as the two growth probes show it: both grew, the
// larger ask by more, by multiples of one step. 0 when they show no step.
double growthStep(double first, double second) {
  if (!std::isfinite(first) || !std::isfinite(second) || first > 1e6 || second > 1e6) return 0;
  const auto a = static_cast<std::int64_t>(std::lround(first));
  const auto b = static_cast<std::int64_t>(std::lround(second));
  if (a <= 0 || b <= a) return 0;
  return static_cast<double>(std::gcd(a, b));
}

// How far short of the visible area a window may stop and still count as filling it: a window that
// grows in steps (a terminal's character cells) stops up to one step short.
double fillSlack(double step) { return step > 2 ? step - 0.5 : 2; }

}  // namespace

void AXWindows::writeFrame(const AXElement& window, const Size* size, const Point* position) {
  {
    const MonoTime now = platform_.mainLoop().now();
    std::lock_guard lock(mutex_);
    Written& last = written_[{window.pid, window.id}];
    if (now - last.at >= kOwnMoveSpan) last = Written{};
    if (size) last.size = *size;
    if (position) last.position = *position;
    last.at = now;
    std::erase_if(written_, [&](const auto& entry) { return now - entry.second.at >= kOwnMoveSpan; });
  }
  if (size) ax_.setAttributeValue(window, "AXSize", platform::AXValue{*size});
  if (position) ax_.setAttributeValue(window, "AXPosition", platform::AXValue{*position});
}

bool AXWindows::placedByProgram(std::int32_t pid, std::uint32_t wid) {
  const auto element = window(pid, wid);
  if (!element) return false;
  Written last;
  {
    std::lock_guard lock(mutex_);
    const auto it = written_.find({element->pid, element->id});
    if (it == written_.end()) return false;
    last = it->second;
  }
  if (platform_.mainLoop().now() - last.at >= kOwnMoveSpan) return false;
  const auto now = frame(*element);
  if (!now) return false;
  const auto near = [](double a, double b) { return std::abs(a - b) <= 1; };
  if (last.position && !(near(now->origin.x, last.position->x) && near(now->origin.y, last.position->y))) return false;
  if (last.size && !(near(now->size.width, last.size->width) && near(now->size.height, last.size->height))) return false;
  return last.position || last.size;
}

std::optional<std::pair<std::int32_t, Rect>> AXWindows::frontWindowAt(platform::Platform& platform, Point at) {
  const auto list = platform.windowServer().windowList(platform::WindowListOption::onScreenOnly |
                                                       platform::WindowListOption::excludeDesktopElements);
  if (!list) return std::nullopt;
  for (const platform::WindowListEntry& entry : *list) {
    if (entry.layer != 0 || !entry.ownerPid || !entry.bounds) continue;
    if (*entry.ownerPid < INT32_MIN || *entry.ownerPid > INT32_MAX) continue;
    if (entry.bounds->contains(at)) return std::make_pair(static_cast<std::int32_t>(*entry.ownerPid), *entry.bounds);
  }
  return std::nullopt;
}

bool AXWindows::turnOffEnhancedUI(const AXElement& app) {
  if (attribute<bool>(ax_, app, enhancedUI) != true) return false;
  ax_.setAttributeValue(app, enhancedUI, platform::AXValue{false});
  return true;
}

bool AXWindows::setFrame(std::int32_t pid, std::uint32_t wid, const Rect& target) {
  return setFrames({{pid, wid, target}}).front().set;
}

std::vector<FrameOutcome> AXWindows::setFrames(const std::vector<FrameRequest>& requests) {
  struct Work {
    std::size_t index = 0;
    AXElement window;
    Rect T, before, F;
    bool readable = true;  // the frame read back after the writes
    bool settled = true;
  };
  std::vector<FrameOutcome> out(requests.size());
  std::vector<Work> work;
  std::map<std::int32_t, AXElement> apps;  // the applications of the windows moved
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const FrameRequest& r = requests[i];
    if (isUnresponsive(r.pid) || !usableTarget(r.target)) continue;
    auto app = apps.find(r.pid);
    if (app == apps.end()) app = apps.emplace(r.pid, applicationElement(ax_, r.pid)).first;
    const std::optional<AXElement> found = r.wid == 0 ? std::nullopt : ax_.windowWithNumber(app->second, r.wid);
    if (!found) continue;
    Work w;
    w.index = i;
    w.window = *found;
    w.T = r.target.standardized();
    w.before = frame(w.window).value_or(w.T);
    work.push_back(w);
  }
  if (work.empty()) return out;
  std::vector<AXElement> enhanced;  // applications whose enhanced interface is off while we write
  for (const auto& [pid, app] : apps) {
    if (turnOffEnhancedUI(app)) enhanced.push_back(app);
  }
  // Sends one round of writes for the windows of `round` and waits for all of them once.
  const auto finish = [&](const std::vector<Work*>& round) {
    std::vector<AXElement> elements;
    for (const Work* w : round) elements.push_back(w->window);
    const std::vector<platform::AXError> results = ax_.finishWrites(elements);
    for (std::size_t k = 0; k < round.size(); ++k)
      if (results[k] == platform::AXError::cannotComplete) round[k]->settled = false;
  };

  std::vector<Work*> all;
  for (Work& w : work) {
    writeFrame(w.window, &w.T.size, &w.T.origin);
    writeFrame(w.window, &w.T.size, nullptr);
    all.push_back(&w);
  }
  finish(all);

  // A window that kept its proportions and came out larger is scaled down into the target.
  std::vector<Work*> scaled;
  for (Work& w : work) {
    std::optional<Rect> got = frame(w.window);
    if (!got) got = frame(w.window);
    w.readable = got.has_value();
    w.F = got.value_or(w.T);
    if (!w.readable || !w.settled) continue;
    const Rect& F = w.F;
    if (F.size.width > 0 && F.size.height > 0 && aspect(w.before) > 0 &&
        std::abs(aspect(F) / aspect(w.before) - 1) < 0.01 && std::abs(aspect(w.T) / aspect(w.before) - 1) > 0.02 &&
        (F.size.width > w.T.size.width + 1 || F.size.height > w.T.size.height + 1)) {
      const double s = std::min(w.T.size.width / F.size.width, w.T.size.height / F.size.height);
      const Size size{std::floor(F.size.width * s), std::floor(F.size.height * s)};
      writeFrame(w.window, &size, nullptr);
      scaled.push_back(&w);
    }
  }
  if (!scaled.empty()) {
    finish(scaled);
    for (Work* w : scaled) w->F = frame(w->window).value_or(w->F);
  }

  // A window that did not take the size is centred where it is narrower, left- or top-aligned where it
  // is wider. One still where it was, sent elsewhere, has not answered yet (a window manager busy taking
  // in new windows) or refuses to move at all: a position built from its old size would undo the size it
  // may still take.
  const auto near = [](Point a, Point b) { return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1; };
  std::vector<Work*> centred;
  for (Work& w : work) {
    if (!w.readable || !w.settled) continue;
    const Rect& F = w.F;
    const Rect& T = w.T;
    const bool unmoved = near(F.origin, w.before.origin) && !near(w.before.origin, T.origin);
    if (!unmoved && (std::abs(F.size.width - T.size.width) > 2 || std::abs(F.size.height - T.size.height) > 2)) {
      const double x = T.size.width >= F.size.width ? T.midX() - F.size.width / 2 : T.minX();
      const double y = T.size.height >= F.size.height ? T.midY() - F.size.height / 2 : T.minY();
      const Point position{std::round(x), std::round(y)};
      writeFrame(w.window, nullptr, &position);
      centred.push_back(&w);
    }
  }
  if (!centred.empty()) finish(centred);

  struct Report {
    std::int32_t pid;
    std::uint32_t wid;
    Rect T, actual, before;
    double minWidth, minHeight;
  };
  std::vector<Report> reports;
  for (Work& w : work) {
    const FrameRequest& r = requests[w.index];
    const Rect actual = w.readable ? frame(w.window).value_or(w.T) : w.T;
    out[w.index] = FrameOutcome{true, w.settled, actual};
    double minWidth = 0, minHeight = 0;
    // A frame still on its way says nothing of what the window refuses.
    if (w.settled) {
      minWidth = actual.size.width > w.T.size.width + 32 ? actual.size.width : 0;
      minHeight = actual.size.height > w.T.size.height + 32 ? actual.size.height : 0;
    }
    // A full-screen window keeps the screen's size whatever it is asked: no minimum of its application.
    if ((minWidth > 0 || minHeight > 0) && attribute<bool>(ax_, w.window, "AXFullScreen") == true) minWidth = minHeight = 0;
    if (minWidth > 0 || minHeight > 0) {
      // A window that declares how small it may be (where the platform tells) came out larger than a
      // size it allows: something else holds it there, which says nothing of the application's minimum.
      if (const auto declared = attribute<Size>(ax_, w.window, minimumSizeAttribute)) {
        if (declared->width <= w.T.size.width + 0.5) minWidth = 0;
        if (declared->height <= w.T.size.height + 0.5) minHeight = 0;
      }
    }
    reports.push_back({r.pid, r.wid, w.T, actual, w.before, minWidth, minHeight});
  }
  onMain([this, reports = std::move(reports)] {
    for (const Report& r : reports) {
      if (onPlaced) onPlaced(r.pid, r.wid, r.T, r.actual, r.before);
      if ((r.minWidth > 0 || r.minHeight > 0) && onMinimumSize) onMinimumSize(r.pid, r.minWidth, r.minHeight);
    }
  });
  for (const AXElement& app : enhanced) ax_.setAttributeValue(app, enhancedUI, platform::AXValue{true});
  return out;
}

std::optional<SizeProbe> AXWindows::measureSize(std::int32_t pid, std::uint32_t wid, bool grow) {
  // An application left alone would make every probe wait for nothing.
  if (isUnresponsive(pid)) return std::nullopt;
  const AXElement app = applicationElement(ax_, pid);
  const std::optional<AXElement> found = window(pid, wid);
  if (!found) return std::nullopt;
  const AXElement element = *found;
  const std::optional<Rect> original = frame(element);
  if (!original) return std::nullopt;
  const bool restoreEnhanced = turnOffEnhancedUI(app);

  const Size probe{40, 40};
  writeFrame(element, &probe, nullptr);
  const std::optional<Rect> smallest = frame(element);
  SizeProbe result;
  if (smallest) {
    result.smallest = smallest->size;
    for (double d : {20.0, 27.0}) {
      const Size asked{smallest->size.width + d, smallest->size.height + d};
      writeFrame(element, &asked, nullptr);
      if (const std::optional<Rect> got = frame(element)) {
        result.growth.push_back({got->size.width - smallest->size.width, got->size.height - smallest->size.height});
      }
    }
    if (grow) {
      if (const std::optional<Rect> area = visibleArea(*original)) {
        writeFrame(element, nullptr, &area->origin);
        writeFrame(element, &area->size, nullptr);
        if (const std::optional<Rect> got = frame(element)) {
          double stepW = 0;
          double stepH = 0;
          if (result.growth.size() == 2) {
            stepW = growthStep(result.growth[0].width, result.growth[1].width);
            stepH = growthStep(result.growth[0].height, result.growth[1].height);
          }
          result.largest.width = got->size.width < area->size.width - fillSlack(stepW) ? got->size.width : 0;
          result.largest.height = got->size.height < area->size.height - fillSlack(stepH) ? got->size.height : 0;
        }
      }
    }
  }
  writeFrame(element, &original->size, &original->origin);
  writeFrame(element, &original->size, nullptr);
  if (restoreEnhanced) ax_.setAttributeValue(app, enhancedUI, platform::AXValue{true});
  if (!smallest) return std::nullopt;
  return result;
}

void AXWindows::step(const AXElement& window, const std::optional<Rect>& from, const Rect& to) {
  if (!from) {
    writeFrame(window, nullptr, &to.origin);
    writeFrame(window, &to.size, nullptr);
    return;
  }
  const bool moved = from->origin != to.origin;
  const bool resized = from->size != to.size;
  if (from->size.width < to.size.width || from->size.height < to.size.height) {
    if (moved) writeFrame(window, nullptr, &to.origin);
    if (resized) writeFrame(window, &to.size, nullptr);
  } else {
    if (resized) writeFrame(window, &to.size, nullptr);
    if (moved) writeFrame(window, nullptr, &to.origin);
  }
}

}  // namespace mosaro::host
