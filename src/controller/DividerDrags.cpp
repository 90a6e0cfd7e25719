// Divider and knob drags over the desktop: the seams follow the pointer, the windows follow live (or a
// preview shows the zones), and the end becomes an edit of the preset.
#include <nlohmann/json.hpp>

#include <cmath>

#include "controller/DesktopDrag.h"
#include "json/Reader.h"
#include "model/Decoding.h"
#include "model/StackGeometry.h"

namespace mosaro {
namespace {

// A pointer this close to where the press began has not moved the drag.
constexpr double kStill = 1;
// A grip names a seam or a junction as far as this from where it lies now.
constexpr double kGripSlack = 1;
// Live frames closer than this to the ones sent last are not sent again.
constexpr double kLiveFrameSlack = 0.5;
// Added to the minimum of a zone whose tabs sit in a bar: to its height for a bar at the top or
// bottom, otherwise to its width.
constexpr double kStackBarRoom = 40;

// Going through JSON builds a new tree of nodes, so a drag can change weights, or turn a table
// around, without touching the preset until copySizes carries the result over. The pins are
// assigned separately after the round trip.
Layout workingCopy(const Layout& preset) {
  json::Json form = preset.toJson();
  Layout copy = Layout::fromJson(json::Reader(form, "preset"));
  copy.pins = preset.pins;
  return copy;
}

// Compares ids, kinds, axes and the order and number of children, but not weights. A true result
// is what makes copyWeights legal on the same pair.
bool sameShape(const LayoutNode& a, const LayoutNode& b) {
  if (a.id != b.id || a.kind() != b.kind()) return false;
  const SplitNode* sa = a.asSplit();
  const SplitNode* sb = b.asSplit();
  if (!sa) return true;
  if (sa->axis != sb->axis || sa->children.size() != sb->children.size()) return false;
  for (std::size_t i = 0; i < sa->children.size(); ++i) {
    if (!sameShape(*sa->children[i], *sb->children[i])) return false;
  }
  return true;
}

// Walks both trees in step and indexes the target's children without checking, so the two must
// have passed sameShape first.
void copyWeights(const LayoutNode& from, LayoutNode& into) {
  into.weight = from.weight;
  const SplitNode* split = from.asSplit();
  if (!split) return;
  SplitNode* target = into.asSplit();
  for (std::size_t i = 0; i < split->children.size(); ++i) copyWeights(*split->children[i], *target->children[i]);
}

}  // namespace

// Members are initialised in the order the class declares them, whatever the order here. live
// reads work and the windows parameter, so work must be declared before live, and the windows
// member, which moves from that parameter, after it.
DesktopDrag::DesktopDrag(const Layout& preset, ScreenInfo screen, std::vector<WindowInfo> windows, double startX,
                         double startY)
    : preset{preset.id, preset.instance},
      screen(std::move(screen)),
      work(workingCopy(preset)),
      live(work, shownZones(work, windows)),
      startX(startX),
      startY(startY),
      before(std::make_shared<const json::Json>(preset.root->toJson())),
      windows(std::move(windows)) {}

// With equal shapes only the weights are written, so the target keeps its own node objects and
// whatever else they hold.
void copySizes(const Layout& from, Layout& into) {
  if (sameShape(*from.root, *into.root)) {
    copyWeights(*from.root, *into.root);
  } else {
    // The drag turned a table around: the preset takes the new tree.
    const json::Json tree = from.root->toJson();
    into.root = LayoutNode::fromJson(json::Reader(tree, "root"));
  }
}

bool MosaroController::_dragInProgress() const { return drag != nullptr; }

// One drag is a "down" that builds it, "move" events that write sizes into the preset as they
// come, and an "up" or "cancel" that ends it. The preset is resolved again at each step because it
// may have left the list or been read anew in between.
void MosaroController::_onGrip(const json::Json& event) {
  const json::Reader in(event, "grip");
  const std::string id = decoding::text(in, "id");
  const std::string phase = decoding::text(in, "phase");
  const double x = in.number("x");
  const double y = in.number("y");
  if (_moveSwitcher(id, phase, x, y)) return;

  if (phase == "hover") {
    _hint(GestureHint::divider, x, y);
  } else if (phase == "down") {
    // A press while a drag runs means its end never came: that drag is cancelled first.
    _cancelDrag();
    _beginDrag(id, in.integer<std::int64_t>("clicks", 1), x, y);
    // _beginDrag leaves no drag after a double click or when no seam matches the grip, hence the
    // test.
    if (drag && !config.liveDrag) engine.prepareGlide(drag->windows);
  } else if (phase == "move") {
    if (!drag) return;
    Layout* preset = _resolve(drag->preset);
    if (!preset) {
      _cancelDrag();
      return;
    }
    // Another preset is now active on that screen, so the windows must not be arranged by this one
    // any more.
    if (!_dragStillShown()) {
      _dropDrag();
      return;
    }
    DesktopDrag& d = *drag;
    // Once set, this stays set: a pointer that goes from 100 to 102 and back to 100 has still
    // moved the drag, and its end is treated as an edit.
    if (std::abs(x - d.startX) > kStill || std::abs(y - d.startY) > kStill) d.moved = true;
    // The offsets are measured from the press, not from the last event, so a skipped move event
    // causes no lasting error. Holding Alt turns snapping off.
    if (d.seamDrag) d.seamDrag->update(x - d.startX, y - d.startY, {.snapping = !in.boolean("alt")});
    d.live.writeBack();
    copySizes(d.work, *preset);
    if (config.liveDrag) {
      std::vector<WindowTarget> changed;
      // Each frame is compared with the one last sent, not the one last solved, so slow drift
      // still gets through: after 100.0 is sent, 100.3 is held back and 100.6 goes out.
      for (const Placement& placement : solveLayout(*preset, d.screen.visible, d.windows, appMinimumFn())) {
        const std::string key = placement.window.key();
        const auto last = d.lastFrames.find(key);
        if (last != d.lastFrames.end() && last->second.closeTo(placement.frame, kLiveFrameSlack)) continue;
        d.lastFrames[key] = placement.frame;
        changed.push_back({placement.window, placement.frame});
      }
      if (!changed.empty()) engine.setLiveFrames(changed);
    } else {
      const Layout& shown = d.shown();
      const OrderedMap<Bounds> rects = nodeRects(*shown.root, d.screen.visible, shown.gap);
      std::vector<Bounds> zones;
      for (const ZonePtr& zone : shown.zones()) {
        if (const Bounds* rect = rects.find(zone->id)) zones.push_back(*rect);
      }
      engine.setPreview(zones);
    }
  } else if (phase == "up") {
    if (!drag) return;
    if (!_dragStillShown()) {
      _dropDrag();
      return;
    }
    // Taking the drag out of the member first means that none is in progress while the finish
    // waits, and a new press can start its own.
    const std::unique_ptr<DesktopDrag> d = std::move(drag);
    // When the windows are to glide, the preview stays up and _finishEdit deals with it; in the
    // other cases it is cleared right away.
    const bool glide = !config.liveDrag && d->moved;
    if (!glide) engine.setPreview({});
    if (Layout* preset = _resolve(d->preset)) {
      if (d->moved) {
        d->live.writeBack();
        copySizes(d->work, *preset);
        _gestureDone(GestureHint::divider);
      } else {
        // A press that never moved may still have turned a table around or shifted sizes slightly,
        // so the tree from before the press is put back.
        preset->root = LayoutNode::fromJson(json::Reader(*d->before, "before"));
      }
    }
    // The finish is stored before endLive is called, so that the liveDone that follows finds it
    // waiting. It captures copies, since d is gone by the time it runs; the shared pointer keeps
    // the old tree's JSON alive.
    _finishAfterLive([this, ref = d->preset, screen = d->screen, before = d->before, glide] {
      _finishEdit(ref, screen, *before, {.glide = glide});
    });
    engine.endLive();
  } else if (phase == "cancel") {
    _cancelDrag();
  }
}

// Finds the grip's seam again by geometry on the working copy, because the session needs seams
// that belong to that tree. The drag member is set only at the very end, so every early return
// leaves no drag behind.
void MosaroController::_beginDrag(const std::string& id, std::int64_t clicks, double x, double y) {
  const auto owner = _ownerOf(id);
  const OverlayGrip* grip = _gripOf(id);
  if (!owner || !grip || grip->stackZone) return;
  Layout* preset = _resolve(owner->first);
  if (!preset) return;
  const ScreenInfo& screen = owner->second;
  const Bounds& visible = screen.visible;
  std::vector<WindowInfo> windows = _windowsFor(*preset, screen);
  const ZoneMinimumFn minimum = _desktopMinimum(*preset, screen, windows);
  const ZoneStepFn step = _desktopStep(*preset, windows);
  // The windows are moved from here, so the minimum and step functions have to be made above.
  auto d = std::make_unique<DesktopDrag>(*preset, screen, std::move(windows), x, y);
  Layout& shown = d->shown();
  const std::vector<Seam> seamList = seams(shown.root, visible, shown.gap);

  if (grip->junction) {
    const std::vector<Junction> all = junctions(seamList, shown.gap);
    // Both coordinates must be off by less than 1: a grip at 500 matches a junction at 500.4 but
    // not one at 501.
    const auto at = std::find_if(all.begin(), all.end(), [&](const Junction& j) {
      return std::abs(j.x - grip->x) < kGripSlack && std::abs(j.y - grip->y) < kGripSlack;
    });
    if (at == all.end()) return;
    d->seamDrag = SeamDragSession::junction(shown, visible, *at, minimum, step);
  } else {
    const OrderedMap<Bounds> rects = nodeRects(*shown.root, visible, shown.gap);
    const std::vector<SeamPiece> pieces = seamPieces(seamList, rects, shown.gap);
    // Several pieces can lie on one line, so axis and position are not enough; the grip's place
    // along the seam picks the piece that spans it.
    const auto at = std::find_if(pieces.begin(), pieces.end(), [&](const SeamPiece& piece) {
      return piece.seam.axis() == grip->axis && std::abs(piece.seam.position - grip->position) < kGripSlack &&
             piece.start <= grip->along && grip->along <= piece.end;
    });
    if (at == pieces.end()) return;
    if (clicks >= 2) {
      // A double click evens the two tiles out at once; no drag starts.
      evenOut(at->seam);
      d->live.writeBack();
      copySizes(d->work, *preset);
      _finishEdit(d->preset, screen, *d->before, {.glide = !config.liveDrag});
      return;
    }
    d->seamDrag = SeamDragSession::piece(shown, visible, *at, minimum, {.allowTranspose = d->whole(), .zoneStep = step});
    // A table turned around at the press is turned in the preset as well.
    copySizes(d->work, *preset);
  }
  drag = std::move(d);
}

// The returned function outlives this call and so holds copies: the zones' windows, the rectangles
// and the reported minimums are those of the press. Learned sizes are read from config at each
// call.
ZoneMinimumFn MosaroController::_desktopMinimum(const Layout& layout, const ScreenInfo& screen,
                                                const std::vector<WindowInfo>& windows) {
  std::vector<std::int64_t> numbers;
  for (const WindowInfo& window : windows) numbers.push_back(window.wid);
  return [this, byZone = windowsByZone(layout, windows), rects = nodeRects(*layout.root, screen.visible, layout.gap),
          live = engine.windowMinimums(numbers), visible = screen.visible](const ZoneNode& zone) -> MinSize {
    const std::vector<WindowInfo>* held = byZone.find(zone.id);
    if (!held || held->empty()) return MinSize(kZoneMinimumWidth, kZoneMinimumHeight);
    MinSize out(0, 0);
    for (const WindowInfo& window : *held) {
      const MinSize* learned = config.minSizes.find(window.bundle);
      const auto reported = live.find(window.wid);
      // The larger of the learned and the reported size counts, separately for each axis: learned
      // 400 x 0 and reported 300 x 250 give 400 x 250. An axis with neither falls back to the zone
      // default.
      double w = std::max(learned ? learned->w : 0.0, reported != live.end() ? reported->second.w : 0.0);
      double h = std::max(learned ? learned->h : 0.0, reported != live.end() ? reported->second.h : 0.0);
      if (!(w > 0)) w = kZoneMinimumWidth;
      if (!(h > 0)) h = kZoneMinimumHeight;
      out.w = std::max(out.w, w);
      out.h = std::max(out.h, h);
    }
    if (zone.stack && held->size() >= 2 && !zone.stackInside) {
      StackSide side = zone.stackSide;
      const Bounds* rect = rects.find(zone.id);
      // An automatic side is settled from the zone's rectangle at the press, so it does not flip
      // in the middle of a drag.
      if (side == StackSide::automatic && rect) side = resolveStackSide(side, *rect, visible);
      if (side == StackSide::top || side == StackSide::bottom) {
        out.h += kStackBarRoom;
      } else {
        out.w += kStackBarRoom;
      }
    }
    return out;
  };
}

// --- ends of drags ---

void MosaroController::_cancelDrag() {
  if (switcherDrag) {
    switcherDrag.reset();
    _refreshOverlays();
  }
  if (!drag) return;
  if (!_dragStillShown()) {
    _dropDrag();
    return;
  }
  const std::unique_ptr<DesktopDrag> d = std::move(drag);
  engine.setPreview({});
  engine.prepareGlide({});
  // With the old tree already back, _finishEdit normally sees no change: it arranges the windows
  // again and makes no draft.
  if (Layout* preset = _resolve(d->preset)) preset->root = LayoutNode::fromJson(json::Reader(*d->before, "before"));
  _finishAfterLive([this, ref = d->preset, screen = d->screen, before = d->before] { _finishEdit(ref, screen, *before); });
  engine.endLive();
}

// Reads drag without a test, so callers must make sure there is one.
bool MosaroController::_dragStillShown() const {
  const std::string* active = activeLayouts.find(drag->screen.uuid);
  return active && *active == drag->preset.id;
}

// Unlike _cancelDrag this does not run _finishEdit, which would arrange the windows by a preset
// its screen no longer shows; a reapply is queued instead.
void MosaroController::_dropDrag() {
  const std::unique_ptr<DesktopDrag> d = std::move(drag);
  engine.setPreview({});
  engine.prepareGlide({});
  if (Layout* preset = _resolve(d->preset)) preset->root = LayoutNode::fromJson(json::Reader(*d->before, "before"));
  // Live frames still on their way would leave the windows on the old screen: arrange after the last one.
  _finishAfterLive([this, id = d->preset.id] {
    _queueReapply({id}, Duration::zero());
    _refreshOverlays();
  });
  engine.endLive();
}

void MosaroController::_checkDragPresets() {
  if (switcherDrag && !_resolve(switcherDrag->preset)) switcherDrag.reset();
  if (drag && !_resolve(drag->preset)) _cancelDrag();
}

// Runs the finish at the next liveDone that is not owed, or after kLiveDoneWait if none comes.
// Only one finish can wait at a time.
void MosaroController::_finishAfterLive(Task finish) {
  // A finish still waiting for its liveDone runs first, so that no edit is dropped; its liveDone, when
  // it comes, is then owed to nobody.
  if (afterLive) {
    ++owedLiveDones_;
    _runAfterLive();
  }
  afterLive = std::move(finish);
  liveTimer_.cancel();
  liveTimer_ = _after(kLiveDoneWait, [this] {
    if (!afterLive) return;
    _log("Mosaro: no liveDone after a drag, finishing the edit without it");
    ++owedLiveDones_;
    _runAfterLive();
  });
}

void MosaroController::_runAfterLive() {
  liveTimer_.cancel();
  // The slot is emptied before the call, so a finish that stores another one does not have it
  // wiped afterwards.
  if (auto next = std::exchange(afterLive, nullptr)) next();
}

// Suppose one drag timed out, leaving one owed, and a second now waits. The first drag's late
// liveDone only brings the count to 0; the next one finishes the second drag.
void MosaroController::_onLiveDone() {
  if (owedLiveDones_ > 0) {
    --owedLiveDones_;
    return;
  }
  _runAfterLive();
}

}  // namespace mosaro
