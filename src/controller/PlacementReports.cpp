// What the frames windows really took teach: size steps, minimums, and zones that must grow.
#include <cmath>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "controller/MosaroController.h"
#include "json/Reader.h"
#include "model/LayoutSolver.h"
#include "model/LiveLayout.h"
#include "model/SeamDragSession.h"
#include "model/SplitNode.h"
#include "strings/CurrentTexts.h"

namespace mosaro {
namespace {

constexpr double kInPlace = 1.0;       // a window this close to its target took it
constexpr double kSmallestMiss = 0.5;   // a miss up to this is no miss
constexpr double kLargestStepMiss = 20;  // a larger miss is a minimum, not a step
constexpr double kGrowthMiss = 1.5;
constexpr double kQuickMoveMiss = 20;
constexpr double kOvertakenMiss = 1.0;  // a report for a target this far from the last one asked is stale

bool finite(const Bounds& b) {
  return std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.w) && std::isfinite(b.h);
}

struct Report {
  std::string key;
  Bounds target;
  Bounds frame;
  bool settled = true;  // false: the window manager had not answered the move when the frame was read
};

// The reports that can be read; one with a number that is not finite teaches nothing and is left out.
std::vector<Report> readReports(const json::Json& reports) {
  std::vector<Report> out;
  std::size_t index = 0;
  for (const json::Json& item : reports) {
    const json::Reader report(item, "windows[" + std::to_string(index++) + "]");
    Report read{windowKey(report.integer<std::int64_t>("pid"), report.integer<std::int64_t>("wid")),
                Bounds::fromJson(report.member("target")), Bounds::fromJson(report.member("frame")),
                report.boolean("settled", true)};
    if (finite(read.target) && finite(read.frame)) out.push_back(std::move(read));
  }
  return out;
}

// Whether a window went to its target's place along one axis: it starts where the target starts, or,
// smaller, the host centred it in the target after it kept its own size.
bool answeredAlong(double start, double length, double targetStart, double targetLength) {
  if (std::abs(start - targetStart) <= kInPlace) return true;
  return length < targetLength - kInPlace && std::abs(start + length / 2 - (targetStart + targetLength / 2)) <= kInPlace;
}

// Whether the window went to its target's place, whatever size it took there.
bool standsAtItsPlace(const Report& report) {
  return report.settled && answeredAlong(report.frame.x, report.frame.w, report.target.x, report.target.w) &&
         answeredAlong(report.frame.y, report.frame.h, report.target.y, report.target.h);
}

// "x,y w×h" in whole points.
std::string rectText(const Bounds& b) {
  const auto whole = [](double v) { return std::to_string(std::lround(v)); };
  return whole(b.x) + "," + whole(b.y) + " " + whole(b.w) + "×" + whole(b.h);
}

// A tree's shape to go back to: the root, every split's children and every node's weight.
class TreeShape {
 public:
  explicit TreeShape(Layout& layout) : layout_(layout), root_(layout.root) {
    if (root_) take(root_);
  }

  void restore() const {
    layout_.root = root_;
    for (const auto& [split, children] : children_) split->children = children;
    for (const auto& [node, weight] : weights_) node->weight = weight;
  }

 private:
  void take(const NodePtr& node) {
    weights_.emplace_back(node, node->weight);
    if (SplitNode* split = node->asSplit()) {
      children_.emplace_back(split, split->children);
      for (const NodePtr& child : split->children) take(child);
    }
  }

  Layout& layout_;
  NodePtr root_;
  std::vector<std::pair<NodePtr, double>> weights_;
  std::vector<std::pair<SplitNode*, std::vector<NodePtr>>> children_;  // the splits are held by weights_
};

// A zone's width (row) or height (column) on the screen; 0 when the zone has no place.
double zoneLength(const Layout& layout, const Bounds& visible, const std::string& zoneId, SplitAxis axis) {
  if (!layout.root) return 0;
  const OrderedMap<Bounds> rects = nodeRects(*layout.root, visible, std::isfinite(layout.gap) ? layout.gap : 0.0);
  const Bounds* rect = rects.find(zoneId);
  return !rect ? 0 : axis == SplitAxis::row ? rect->w : rect->h;
}

const WindowInfo* findWindow(const std::vector<WindowInfo>& windows, const std::string& key) {
  for (const WindowInfo& window : windows) {
    if (window.key() == key) return &window;
  }
  return nullptr;
}

}  // namespace

void MosaroController::_onPlaced(const json::Json& reports) {
  std::vector<Report> read = readReports(reports);
  // An answer to a move a later one overtook (a glide that ended after the window was moved again) says
  // nothing about how the window takes its target: kept, it would read as a refusal of that old target,
  // and the window would never be asked for it again.
  std::erase_if(read, [this](const Report& report) {
    const Bounds* asked = engine.lastTarget(report.key);
    return asked && !asked->closeTo(report.target, kOvertakenMiss);
  });
  const std::vector<WindowInfo> listed = engine.windows();
  // Looked up once per report: a search through the whole list for each of a thousand reports held the
  // loop for tens of milliseconds. The first window of a key is the one found, as by findWindow().
  std::unordered_map<std::string, const WindowInfo*> listedByKey;
  listedByKey.reserve(listed.size());
  for (const WindowInfo& window : listed) listedByKey.emplace(window.key(), &window);
  // A window that missed its target's place may have missed it for a passing reason (a window manager
  // still taking in a crowd of new windows answers late): it is asked again a little later each time,
  // and until then its frame teaches nothing about its sizes.
  std::set<std::string> passing;
  std::set<std::string> retry;  // the applications of those windows
  Duration retryAfter = Duration::zero();
  bool standingChanged = false;
  for (const Report& report : read) {
    const auto listedAs = listedByKey.find(report.key);
    const WindowInfo* window = listedAs == listedByKey.end() ? nullptr : listedAs->second;
    PlacedReport& entry = placedReports[report.key];
    const bool took = report.frame.closeTo(report.target, kInPlace);
    // A window at its place whose size is off by what a step explains, that is larger than asked (a
    // minimum holds it) or at the largest size its application takes keeps that size: asking again
    // changes nothing. One left elsewhere or at its place but far smaller (a busy window manager may
    // still be growing it) may have missed it for a passing reason: only missing the same target
    // kLastingMisses times makes that lasting. One read before the window manager answered has not
    // missed anything yet: it is asked again for as long as the window manager plainly is busy.
    const bool sameTarget = entry.target.closeTo(report.target, kInPlace);
    const bool unanswered = !took && !report.settled;
    const bool placedThere = standsAtItsPlace(report);
    const MaxSize* largest = window ? config.maxSizes.find(window->bundle) : nullptr;
    const auto kept = [](double length, double wanted, double limit) {
      return length > wanted - kLargestStepMiss || (limit > 0 && std::abs(length - limit) <= kInPlace);
    };
    const bool sizeKept = placedThere && kept(report.frame.w, report.target.w, largest ? largest->w : 0) &&
                          kept(report.frame.h, report.target.h, largest ? largest->h : 0);
    const int misses = took || sizeKept ? 0 : (sameTarget ? entry.misses : 0) + (unanswered ? 0 : 1);
    const int unansweredInARow = unanswered ? (sameTarget ? entry.unanswered : 0) + 1 : 0;
    const bool lasting =
        !took && (sizeKept || misses >= kLastingMisses || unansweredInARow >= kUnansweredMisses);
    const bool wasHeld = entry.heldElsewhere(), wasAtPlace = entry.atPlace;
    entry = PlacedReport{report.target, report.frame, misses, unansweredInARow, lasting, took || sizeKept};
    // A preset's handles go while the window manager holds all its windows elsewhere.
    standingChanged = standingChanged || wasHeld != entry.heldElsewhere() || wasAtPlace != entry.atPlace;
    if (lasting && !sizeKept) {
      _log("arrange: window " + report.key + (window ? " of " + window->bundle : std::string()) + " missed " +
           rectText(report.target) + " " + std::to_string(misses + unansweredInARow) + " times; left at " +
           rectText(report.frame) + " until it moves");
    } else if (!took && !lasting) {
      passing.insert(report.key);
      if (window) retry.insert(window->bundle);
      const Duration wait = unanswered ? std::min<Duration>(kRetryPass * unansweredInARow, kLongestRetry)
                                       : kRetryPass * misses;
      retryAfter = std::max(retryAfter, wait);
      continue;
    }
    // Where a window the window manager never answered stands says nothing of its sizes.
    if (unanswered) {
      passing.insert(report.key);
      continue;
    }
    if (!window) continue;
    for (const SplitAxis axis : {SplitAxis::row, SplitAxis::column}) {
      const double obtained = axis == SplitAxis::row ? report.frame.w : report.frame.h;
      const double offset = obtained - (axis == SplitAxis::row ? report.target.w : report.target.h);
      if (std::abs(offset) > kSmallestMiss && std::abs(offset) <= kLargestStepMiss) {
        _noteSize(window->bundle, axis, obtained, offset);
      }
    }
  }
  if (!retry.empty()) _retryMissed(retry, retryAfter);
  if (standingChanged) _refreshOverlays();
  _checkQuickMove(reports, listed);
  if (_dragInProgress() || read.empty()) return;
  if (_checkAuto(reports)) return;

  // A zone whose only window would not take the zone's size grows to the window, and the screen is
  // arranged again at once.
  std::map<std::string, const Report*> byKey;
  for (const Report& report : read) {
    if (!passing.contains(report.key)) byKey[report.key] = &report;
  }
  const OrderedMap<std::string> entries = activeLayouts;
  for (const auto& [uuid, id] : entries) {
    Layout* layout = layoutById(id);
    const std::string& on = uuid;
    const auto screen = std::find_if(screens.begin(), screens.end(), [&](const ScreenInfo& s) { return s.uuid == on; });
    if (!layout || screen == screens.end() || !finite(screen->visible)) continue;
    const MonoTime now = loop.now();
    const auto growth = zoneGrowth.find(id);
    const bool rested = growth == zoneGrowth.end() || now - growth->second.last > kGrowthPause;
    if (!rested && growth->second.count >= kQuickGrowths) continue;

    bool grown = false;
    {
      const std::vector<WindowInfo> ws = _windowsFor(*layout, *screen, listed);
      const WindowsByZone byZone = windowsByZone(*layout, ws);
      LiveLayout live(*layout, shownZones(*layout, ws));
      const bool allowTranspose = &live.layout() == layout;
      for (const Placement& placement : solveLayout(*layout, screen->visible, ws, appMinimumFn())) {
        const auto found = byKey.find(placement.window.key());
        if (found == byKey.end()) continue;
        const Report& report = *found->second;
        if (!report.target.closeTo(placement.frame, 1.0)) continue;
        // A window the window manager holds elsewhere (a tiling one keeps it in a tile of its own) tells
        // nothing of the size it would take in the zone: the zone stays as the user made it.
        if (!standsAtItsPlace(report)) continue;
        std::optional<std::string> zoneId;
        for (const auto& [zone, held] : byZone) {
          const bool holds = std::any_of(held.begin(), held.end(),
                                         [&](const WindowInfo& w) { return w.key() == placement.window.key(); });
          if (holds) {
            if (held.size() == 1) zoneId = zone;
            break;
          }
        }
        if (!zoneId) continue;
        const ZoneNode* zone = layout->find(*zoneId) ? layout->find(*zoneId)->asZone() : nullptr;
        if (!zone || zone->places.contains(placement.window.bundle)) continue;
        for (const SplitAxis axis : {SplitAxis::row, SplitAxis::column}) {
          const double obtained = axis == SplitAxis::row ? report.frame.w : report.frame.h;
          const double slot = axis == SplitAxis::row ? placement.slot.w : placement.slot.h;
          if (std::abs(obtained - slot) <= kGrowthMiss) continue;
          // A window that snaps to cells fills its zone as far as they go: narrowing the zone to it only
          // hands the rest to a neighbour, which step fitting then hands back, a step lost each time.
          if (const auto step = stepAlong(placement.window.bundle, axis);
              step && obtained < slot && slot - obtained < step->step + kGrowthMiss) {
            continue;
          }
          TreeShape before(live.layout());
          if (!resizeZone(live.layout(), screen->visible, *zoneId, axis, obtained, zoneMinimumFn(), allowTranspose)) {
            continue;
          }
          // A zone a neighbour's minimum keeps from narrowing to its window gives its window nothing, and
          // the bit of room it did hand over the neighbours' own corrections would take back, to and fro
          // without end.
          const double made = zoneLength(live.layout(), screen->visible, *zoneId, axis);
          if (obtained < slot && std::abs(made - obtained) > kGrowthMiss) {
            before.restore();
            continue;
          }
          grown = true;
        }
      }
      if (grown) live.writeBack();
    }
    if (!grown) {
      zoneGrowth.erase(id);
      continue;
    }
    zoneGrowth[id] = ZoneGrowth{rested ? 1 : growth->second.count + 1, now};
    auto held = batch();
    _save();
    const ScreenInfo target = *screen;
    const ArrangeResult result = _arrange(id, target);
    engine.applyMoves(result.moves, settling(result.settle, false));
    _refreshOverlays();
    notify();
  }
}

void MosaroController::_noteSize(const std::string& bundle, SplitAxis axis, double size, double offset) {
  if (bundle.empty() || !std::isfinite(size) || !std::isfinite(offset)) return;
  std::vector<SizeSample>& samples = sizeSamples[bundle][axis];
  if (const auto step = stepAlong(bundle, axis); step && !step->fits(size)) {
    // The step no longer explains what the window does: learn again from here on.
    samples.clear();
    _setStep(bundle, axis, std::nullopt);
  }
  samples.push_back(SizeSample{size, offset});
  if (samples.size() > kSizeSamples) samples.erase(samples.begin());
  std::vector<double> sizes;
  std::vector<double> offsets;
  for (const SizeSample& sample : samples) {
    sizes.push_back(sample.size);
    offsets.push_back(sample.offset);
  }
  const auto step = stepFromSizes(sizes, offsets);
  if (!step || !step->usable() || stepAlong(bundle, axis) == step) return;
  _setStep(bundle, axis, step);
}

void MosaroController::_onStepped(const json::Json& event) {
  const json::Reader reader(event, "stepped");
  const std::string key = windowKey(reader.integer<std::int64_t>("pid"), reader.integer<std::int64_t>("wid"));
  const std::vector<WindowInfo> listed = engine.windows();
  const WindowInfo* window = findWindow(listed, key);
  if (!window) return;
  const auto numbers = [](const json::Json& value) {
    return value.is_array() && value.size() == 2 && value[0].is_number() && value[1].is_number();
  };
  const auto min = event.find("min");
  const auto grow = event.find("grow");
  if (min == event.end() || !numbers(*min) || grow == event.end() || !grow->is_array() || grow->size() != 2 ||
      !numbers((*grow)[0]) || !numbers((*grow)[1])) {
    return;
  }
  const std::string bundle = window->bundle;
  for (const std::size_t i : {std::size_t{0}, std::size_t{1}}) {
    const SplitAxis axis = i == 0 ? SplitAxis::row : SplitAxis::column;
    std::optional<SizeStep> step =
        stepFromGrowth((*min)[i].get<double>(), (*grow)[0][i].get<double>(), (*grow)[1][i].get<double>());
    if (step && !step->usable()) step.reset();
    if (auto found = sizeSamples.find(bundle); found != sizeSamples.end()) found->second.erase(axis);
    if (step != stepAlong(bundle, axis)) _setStep(bundle, axis, step);
  }
}

void MosaroController::_setStep(const std::string& bundle, SplitAxis axis, const std::optional<SizeStep>& step) {
  const WindowSteps* stored = config.steps.find(bundle);
  const WindowSteps current = stored ? *stored : WindowSteps();
  const WindowSteps updated = axis == SplitAxis::row ? current.withW(step) : current.withH(step);
  if (updated.empty()) {
    config.steps.erase(bundle);
  } else {
    config.steps.set(bundle, updated);
  }
  _log("Mosaro: " + bundle + (axis == SplitAxis::row ? " width" : " height") +
       " steps: " + (step ? step->toString() : std::string("null")));
  _save();
}

void MosaroController::learnMinSize(const std::string& bundle, const MinSize& size) {
  if (bundle.empty() || !std::isfinite(size.w) || !std::isfinite(size.h)) return;
  const MinSize* stored = config.minSizes.find(bundle);
  const MinSize learned = stored ? stored->merge(size) : size;
  if (stored && learned == *stored) return;
  config.minSizes.set(bundle, learned);
  _save();
  notify();
}

void MosaroController::_correctMinimums(const std::vector<WindowInfo>& windows) {
  bool changed = false;
  for (const WindowInfo& window : windows) {
    if (window.minimized || window.fullscreen || !finite(window.frame)) continue;
    const MinSize* stored = config.minSizes.find(window.bundle);
    if (!stored) continue;
    // Minimums only go down here: a window seen smaller than the minimum shows it was too high.
    const double w = window.frame.w < stored->w - 2 ? window.frame.w : stored->w;
    const double h = window.frame.h < stored->h - 2 ? window.frame.h : stored->h;
    if (w == stored->w && h == stored->h) continue;
    config.minSizes.set(window.bundle, MinSize(w, h));
    changed = true;
  }
  if (changed) _save();
}

void MosaroController::_checkQuickMove(const json::Json& reports, const std::vector<WindowInfo>& windows) {
  if (!quickMoveKey) return;
  const std::vector<Report> read = readReports(reports);
  const auto report = std::find_if(read.begin(), read.end(), [&](const Report& r) { return r.key == *quickMoveKey; });
  if (report == read.end()) return;  // a later batch may hold it
  quickMoveKey.reset();
  const bool refused = std::abs(report->frame.w - report->target.w) > kQuickMoveMiss ||
                       std::abs(report->frame.h - report->target.h) > kQuickMoveMiss;
  if (!refused) return;
  const WindowInfo* window = findWindow(windows, report->key);
  if (!window || !keepsSizeWarned.insert(window->bundle).second) return;
  Toast toast;
  toast.id = "keepsSize";
  toast.title = texts().windowKeepsSize();
  toast.text = texts().windowKeepsSizeNote(appName(window->bundle));
  toast.icon = "resize";
  toast.closable = true;
  toast.timeout = 6;
  showToast(toast);
}

}  // namespace mosaro
