// Automatic arranging: a preset planned from the windows on a screen, with the main application in the
// centre, its undo, and the check of what the windows really took.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "controller/MosaroController.h"
#include "json/Reader.h"
#include "model/AppIdentity.h"
#include "model/Geometry.h"
#include "strings/CurrentTexts.h"

namespace mosaro {
namespace {

// Plans a preset from the windows on one screen and turns it on. autoArrange picks the screen and,
// if configured, first has applications without a stored maximum measured. _autoArrangeNow then
// groups the windows by application, plans a zone tree, puts it into a reused or new preset and
// applies that. On the way it fills autoUndo, from which the toast's undo button restores the
// earlier state, and autoCheck, which lets _checkAuto plan once more when windows turn out larger
// than their tiles.
double area(const Bounds& frame) { return frame.w * frame.h; }

std::optional<ScreenInfo> mainScreen(const std::vector<ScreenInfo>& screens) {
  for (const ScreenInfo& screen : screens) {
    if (screen.main) return screen;
  }
  return std::nullopt;
}

// Whether the `placed` report names a window of the batch.
bool namesAny(const json::Json& reports, const std::set<std::string>& keys) {
  if (!reports.is_array()) return false;
  for (const json::Json& report : reports) {
    if (!report.is_object()) continue;
    const auto pid = report.find("pid");
    const auto wid = report.find("wid");
    // Malformed entries are passed over, so one bad report does not hide a good one after it.
    if (pid == report.end() || wid == report.end() || !pid->is_number_integer() || !wid->is_number_integer()) continue;
    if (keys.contains(windowKey(pid->get<std::int64_t>(), wid->get<std::int64_t>()))) return true;
  }
  return false;
}

}  // namespace

// Completion says that the attempt is over, not that windows moved: the future also completes when
// `trusted` is false, when a measurement is already running, or when no screen is found.
Future<Done> MosaroController::autoArrange(std::optional<ScreenInfo> screen) {
  Future<Done> done;
  if (!trusted || measuring) {
    done.complete(Done{});
    return done;
  }
  screens = engine.screens();
  const std::optional<WindowInfo> focused = engine.focusedWindow();
  // Without a screen from the caller the one under the focused window is used, and the main screen
  // when nothing has focus. A focused window that lies on no screen gives none, and the run ends
  // below.
  if (!screen) screen = focused ? screenFor(focused->frame, screens) : mainScreen(screens);
  if (!screen) {
    done.complete(Done{});
    return done;
  }

  std::vector<WindowInfo> unmeasured;
  if (config.autoMeasure) {
    for (WindowInfo& window : _autoWindows(*screen, engine.windows())) {
      if (!config.maxSizes.contains(window.bundle)) unmeasured.push_back(std::move(window));
    }
  }
  if (unmeasured.empty()) {
    _autoArrangeNow(*screen, focused);
    done.complete(Done{});
    return done;
  }
  // Measuring ends later, when the controller may be gone, so the weak pointer is checked before
  // `this` is touched. `done` completes even then, which keeps a caller from waiting for good. The
  // focused window passed on is the one from before measuring.
  _measureApps(unmeasured).then([this, alive = std::weak_ptr<int>(alive_), screen = *screen, focused, done](bool ran) {
    if (!alive.expired() && ran) {
      engine.runGuarded([&] {
        // A screen that went while its applications were measured is left alone; one that changed its
        // size or place is planned as it is now.
        screens = engine.screens();
        const auto now = std::find_if(screens.begin(), screens.end(),
                                      [&](const ScreenInfo& s) { return s.uuid == screen.uuid; });
        if (now != screens.end()) _autoArrangeNow(*now, focused);
      });
    }
    done.complete(Done{});
  });
  return done;
}

// The order of steps matters: the undo record is taken before the binding, the tree and the active
// preset change, and a new preset must be in config.layouts before _activate looks it up by id.
// Returns false, with no preset or window touched, when no window qualifies; true means that a
// plan was applied, even one that needed no moves.
bool MosaroController::_autoArrangeNow(const ScreenInfo& screen, const std::optional<WindowInfo>& focused) {
  auto held = batch();
  desktops = engine.desktops();
  const std::vector<WindowInfo> taken = _autoWindows(screen, engine.windows());
  if (taken.empty()) return false;

  const std::optional<DesktopInfo> desktop = _currentDesktopOf(screen);
  // Held by value, because bindDesktop below changes the binding that undo has to put back.
  std::optional<DesktopBinding> binding;
  if (desktop) {
    if (const DesktopBinding* bound = bindingOf(*desktop)) binding = *bound;
  }
  std::optional<std::string> active;
  if (const Layout* on = _activeOn(screen)) active = on->id;

  // The preset to reuse: the active one, the bound one, else the first preset taken off that targets
  // this screen.
  std::optional<std::string> reused = active;
  if (!reused && binding && binding->set && layoutById(*binding->set)) reused = *binding->set;
  if (!reused) {
    for (const std::string& id : clearedLayouts) {
      const Layout* layout = layoutById(id);
      if (!layout) continue;
      const auto target = screenForLayout(*layout);
      if (target && target->uuid == screen.uuid) {
        reused = id;
        break;
      }
    }
  }
  // A reused preset is about to be active again, so restoreLayouts must not apply it a second
  // time.
  if (reused) std::erase(clearedLayouts, *reused);

  // Also sets autoMainApp, which the toast further down reads.
  const std::vector<AutoApp> apps = _autoApps(taken, focused);
  // The plan has to reckon with the gap the layout will really have: a reused preset keeps its
  // own, a new one gets the configured gap from _blankLayoutOn.
  const double gap = reused ? layoutById(*reused)->gap : config.gap;
  NodePtr tree = planAuto(apps, screen.visible, _newTabBarInside(), gap);

  AutoUndo undo;
  undo.activeBefore = active;
  undo.bindingBefore = binding;
  undo.desktop = desktop;
  // These copies carry the frames from before the moves, which _undoAuto uses as targets.
  undo.windows = taken;
  undo.screen = screen.uuid;
  if (reused) {
    Layout& layout = *layoutById(*reused);
    undo.target = layout.id;
    // Saved as JSON text before the new tree replaces the old one. A missing treeBefore tells
    // _undoAuto that the preset was created here and has to go.
    undo.treeBefore = layout.root->toJson().dump();
    layout.root = std::move(tree);
  } else {
    Layout layout = _blankLayoutOn(screen);
    layout.root = std::move(tree);
    undo.target = layout.id;
    config.layouts.push_back(std::move(layout));
  }
  // Copied first, because `undo` is moved from in the next statement.
  const std::string targetId = undo.target;
  autoUndo = std::move(undo);
  // rerun starts false, so the reports on this plan may lead to one more; _checkAuto sets it after
  // that second plan. The window keys follow once the moves are known.
  autoCheck = AutoCheck{false, screen, {}};

  // The desktop's question, when it is still asked, is answered by this.
  if (desktop && !desktop->fullscreen) {
    _dropDesktopQuestion(desktop->key);
    bindDesktop(*desktop, targetId);
  }
  layoutsChanged(LayoutsChange{.structure = true});

  _activate(targetId, screen);
  // Comparing the keys before and after _arrange finds the original frames first recorded by this
  // run. Undo erases those and keeps the entries of earlier presets, which clearLayouts still
  // needs.
  std::set<std::string> framesBefore;
  for (const auto& [key, frame] : originalFrames) framesBefore.insert(key);
  ArrangeResult result = _arrange(targetId, screen);
  for (const auto& [key, frame] : originalFrames) {
    if (!framesBefore.contains(key)) autoUndo->framesNoted.insert(key);
  }
  // Undo puts back every window this moves, also those too small to have been planned for.
  for (const WindowTarget& move : result.moves) {
    const bool recorded = std::any_of(autoUndo->windows.begin(), autoUndo->windows.end(),
                                      [&](const WindowInfo& w) { return w.key() == move.window.key(); });
    if (!recorded) autoUndo->windows.push_back(move.window);
  }

  // The outlines of the new tiles, and the windows in the order they glide in: the main application's
  // first.
  const Layout& target = *layoutById(targetId);
  // Solved again because the result of _arrange has no frames for windows already in place, while
  // the outlines cover the whole plan.
  const std::vector<Placement> placements =
      solveLayout(target, screen.visible, _windowsFor(target, screen), appMinimumFn());
  ArrangeHint hint;
  for (const Placement& placement : placements) {
    // Windows that share a tile have equal frames, and one outline stands for them.
    const bool seen = std::any_of(hint.outlines.begin(), hint.outlines.end(),
                                  [&](const Bounds& outline) { return outline == placement.frame; });
    if (!seen) hint.outlines.push_back(placement.frame);
  }
  const auto shareOf = [&](const std::string& bundle) {
    for (const AutoApp& app : apps) {
      if (app.bundle == bundle) return app.share;
    }
    return 0.0;
  };
  std::vector<Placement> ordered = placements;
  // The bundle breaks ties so that applications with equal shares do not interleave, and the
  // stable sort keeps one application's windows in the solver's order.
  std::stable_sort(ordered.begin(), ordered.end(), [&](const Placement& a, const Placement& b) {
    const double shareA = shareOf(a.window.bundle);
    const double shareB = shareOf(b.window.bundle);
    if (shareA != shareB) return shareA > shareB;
    return a.window.bundle < b.window.bundle;
  });
  for (const Placement& placement : ordered) hint.order.push_back(placement.window.wid);

  previewTimer_.cancel();
  // Without moves there are no reports to wait for, so the check is dropped and old outlines are
  // cleared.
  if (result.moves.empty()) {
    autoCheck.reset();
    engine.setPreview({});
  } else {
    for (const WindowTarget& move : result.moves) autoCheck->windows.insert(move.window.key());
    engine.setPreview(hint.outlines);
    // The time grows with the batch: 5 moves give 5 * 80 + 2500 = 2900 ms. _checkAuto hides the
    // outlines sooner when a matching report arrives.
    const auto shown = std::chrono::milliseconds(static_cast<std::int64_t>(result.moves.size()) * 80 + 2500);
    previewTimer_ = _after(shown, [this] { _hidePreview(); });
  }
  MoveOptions options = settling(std::move(result.settle));
  options.arrange = std::move(hint);
  engine.applyMoves(result.moves, options);
  _syncTrayMenu();
  _refreshOverlays();

  Toast toast;
  toast.id = "auto";
  toast.title = texts().arranged();
  // Declared outside the condition because arrangedNote receives a view into this string.
  std::optional<std::string> usageText;
  if (autoMainApp.byUsage) usageText = usageLabel(usage.today(autoMainApp.bundle, _wallNow()));
  toast.text = texts().arrangedNote(target.name, appName(autoMainApp.bundle), !autoUndo->treeBefore,
                                    usageText ? std::optional<std::string_view>(*usageText) : std::nullopt);
  toast.icon = "arranged";
  toast.buttons = {ToastControl{"keep", texts().keepArranged()}, ToastControl{"undo", texts().revertToOld()}};
  toast.picture = _unitTiles(target);
  toast.closable = true;
  toast.timeout = kAutoToastTimeout;
  // After any answer the record is dropped, so the chance to undo ends with the toast's answer;
  // for "undo" _undoAuto has already consumed it.
  showToast(toast, [this](const std::string& answer) {
    if (answer == "undo") _undoAuto();
    autoUndo.reset();
  });
  _askAboutUsage();
  notify();
  return true;
}

// The arrange is delayed until after the switch of application, because autoArrange reads the
// focused window to choose the screen and to propose the main application.
void MosaroController::autoArrangeFromPanel() {
  hide();
  engine.activateLastApp();
  _after(kFromPanelDelay, [this] { autoArrange(); });
}

// Takes windows that are neither minimized, fullscreen nor this program's own, that lie on the
// screen, and that reach kAutoWindowSize on at least one side. Windows are located with the
// `screens` member, so callers refresh it first.
std::vector<WindowInfo> MosaroController::_autoWindows(const ScreenInfo& screen,
                                                       const std::vector<WindowInfo>& windows) const {
  std::vector<WindowInfo> out;
  for (const WindowInfo& window : windows) {
    if (window.minimized || window.fullscreen || window.bundle == ownBundleId()) continue;
    // A window this program made smaller is still taken, and so is one a tile made larger: the size it
    // had before (which may have been small, or caught mid-probe) must not hide it for good.
    const auto bigEnough = [](const Bounds& size) { return size.w >= kAutoWindowSize || size.h >= kAutoWindowSize; };
    const Bounds* original = originalFrames.find(window.key());
    if (!bigEnough(window.frame) && !(original && bigEnough(*original))) continue;
    const auto on = screenFor(window.frame, screens);
    if (on && on->uuid == screen.uuid) out.push_back(window);
  }
  return out;
}

// Makes one entry per application with its frame, window count, size limits and share, in the
// order in which the applications first appear. With no windows it returns early and leaves
// autoMainApp as it was.
std::vector<AutoApp> MosaroController::_autoApps(const std::vector<WindowInfo>& windows,
                                                 const std::optional<WindowInfo>& focused) {
  std::vector<std::int64_t> numbers;
  for (const WindowInfo& window : windows) numbers.push_back(window.wid);
  const std::map<std::int64_t, MinSize> minimums = engine.windowMinimums(numbers);
  const std::map<std::int64_t, MaxSize> maximums = engine.windowMaximums(numbers);

  std::vector<std::pair<std::string, std::vector<WindowInfo>>> groups;
  for (const WindowInfo& window : windows) {
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == window.bundle; });
    if (group == groups.end()) {
      groups.emplace_back(window.bundle, std::vector<WindowInfo>{});
      group = std::prev(groups.end());
    }
    group->second.push_back(window);
  }
  if (groups.empty()) return {};

  // The focused application is proposed as the main one if it has a window here, otherwise the one
  // whose first listed window has the largest area. Starting at -1 lets a window of area zero
  // qualify too.
  std::string main;
  if (focused && std::any_of(groups.begin(), groups.end(), [&](const auto& g) { return g.first == focused->bundle; })) {
    main = focused->bundle;
  } else {
    double largest = -1;
    for (const auto& [bundle, held] : groups) {
      if (area(held.front().frame) > largest) {
        largest = area(held.front().frame);
        main = bundle;
      }
    }
  }
  std::vector<std::string> bundles;
  for (const auto& group : groups) bundles.push_back(group.first);
  std::optional<OrderedMap<double>> scores;
  // An unset answer and a refusal both leave the scores out, and autoShares then gets a null
  // pointer.
  if (config.usageTracking == true) scores = usage.scores(_wallNow());
  const AutoShares shares = autoShares(bundles, main, scores ? &*scores : nullptr);
  // Taken from what autoShares returns, not from `main`, which was merely its input.
  autoMainApp = AutoMainApp{shares.main, shares.byUsage};

  std::vector<AutoApp> apps;
  for (auto& [bundle, held] : groups) {
    // Largest first, because held.front() supplies the application's frame below.
    std::stable_sort(held.begin(), held.end(), [](const WindowInfo& a, const WindowInfo& b) {
      return area(a.frame) > area(b.frame);
    });
    std::vector<MinSize> reportedMin;
    std::vector<double> maxW;
    std::vector<double> maxH;
    for (const WindowInfo& window : held) {
      if (const auto found = minimums.find(window.wid); found != minimums.end()) reportedMin.push_back(found->second);
      if (const auto found = maximums.find(window.wid); found != maximums.end()) {
        maxW.push_back(found->second.w);
        maxH.push_back(found->second.h);
      }
    }
    AutoApp app;
    app.bundle = bundle;
    app.frame = held.front().frame;
    app.windows = static_cast<int>(held.size());
    app.min = _autoMinimum(bundle, reportedMin);
    // A stored maximum replaces the reported ones as a whole, whereas _autoMinimum lets a stored
    // size override one side at a time.
    if (const MaxSize* stored = config.maxSizes.find(bundle)) {
      app.max = *stored;
    } else {
      app.max = MaxSize(_autoMaximum(maxW), _autoMaximum(maxH));
    }
    const double* share = shares.shares.find(bundle);
    app.share = share ? *share : 0;
    apps.push_back(std::move(app));
  }
  return apps;
}

// Takes the largest reported minimum for each side, ignoring non-finite values, so a tile suits
// the most demanding window; a stored side above zero then replaces the result. Reports of 400x300
// and 500x200 give 500x300, and a stored 450x0 turns that into 450x300.
MinSize MosaroController::_autoMinimum(const std::string& bundle, const std::vector<MinSize>& reported) const {
  MinSize out(0, 0);
  for (const MinSize& size : reported) {
    if (std::isfinite(size.w)) out.w = std::max(out.w, size.w);
    if (std::isfinite(size.h)) out.h = std::max(out.h, size.h);
  }
  if (const MinSize* stored = config.minSizes.find(bundle)) {
    if (stored->w > 0) out.w = stored->w;
    if (stored->h > 0) out.h = stored->h;
  }
  return out;
}

// Zero means that no maximum is known. One window without a usable value makes the whole
// application count as such: 800 and 1000 give 1000, but 800 and 0 give 0. The negated comparison
// catches NaN as well.
double MosaroController::_autoMaximum(const std::vector<double>& reported) {
  if (reported.empty()) return 0;
  double largest = 0;
  for (const double value : reported) {
    if (!(value > 0) || !std::isfinite(value)) return 0;
    largest = std::max(largest, value);
  }
  return largest;
}

// Finds a display target that leads to this very screen by setting each candidate and asking
// screenForLayout. `external` is tried before `main`, so a screen that both lead to gets
// `external`. The result is empty when no candidate leads here.
std::optional<Layout> MosaroController::_blankLayout(const ScreenInfo& screen) const {
  Layout layout(_unusedName(texts().newPresetName()), ZoneNode::make(),
                LayoutOptions{.gap = config.gap, .autoName = true});
  std::vector<DisplayTarget> targets;
  if (screen.builtin) targets.push_back(DisplayTarget::builtin);
  targets.push_back(DisplayTarget::external);
  targets.push_back(DisplayTarget::main);
  for (const DisplayTarget target : targets) {
    layout.display = target;
    const auto gives = screenForLayout(layout);
    if (gives && gives->uuid == screen.uuid) return layout;
  }
  return std::nullopt;
}

// Falls back to the main display, so the caller gets a layout in any case. screenForLayout may
// then name another screen, but _autoArrangeNow passes its own screen on explicitly.
Layout MosaroController::_blankLayoutOn(const ScreenInfo& screen) const {
  if (std::optional<Layout> fitting = _blankLayout(screen)) return std::move(*fitting);
  Layout layout(_unusedName(texts().newPresetName()), ZoneNode::make(),
                LayoutOptions{.gap = config.gap, .autoName = true});
  layout.display = DisplayTarget::main;
  return layout;
}

bool MosaroController::_newTabBarInside() const {
  switch (config.tabBar) {
    case TabBarPlacement::inside:
      return true;
    case TabBarPlacement::outside:
      return false;
    case TabBarPlacement::lastUsed:
      return config.lastTabBarInside;
  }
  // Reached for a value outside the enumerators, which is treated like lastUsed.
  return config.lastTabBarInside;
}

// Cancelling the timer keeps an earlier run's timeout from clearing outlines shown later.
void MosaroController::_hidePreview() {
  previewTimer_.cancel();
  engine.setPreview({});
}

// Both members are emptied before anything is put back, so a repeated call does nothing and late
// reports on the undone plan start no new one.
void MosaroController::_undoAuto() {
  if (!autoUndo) return;
  const AutoUndo record = std::move(*autoUndo);
  autoUndo.reset();
  autoCheck.reset();
  auto held = batch();

  if (record.desktop) {
    const std::string key = DesktopBinding::keyOf(record.desktop->key, record.desktop->display);
    // Where the desktop had no binding before, the entry is erased rather than left behind empty.
    if (record.bindingBefore) {
      config.desktopSets.set(key, *record.bindingBefore);
    } else {
      config.desktopSets.erase(key);
    }
  }
  if (Layout* target = layoutById(record.target)) {
    // No earlier tree marks a preset that the arrange created; it is deleted together with what
    // refers to it. `target` is invalid after the erase and is not used again.
    if (!record.treeBefore) {
      std::erase_if(config.layouts, [&](const Layout& layout) { return layout.id == record.target; });
      _forgetReferences(record.target);
    } else {
      const json::Json tree = json::parse(*record.treeBefore);
      target->root = LayoutNode::fromJson(json::Reader(tree, "root"));
    }
  }
  const auto screen = std::find_if(screens.begin(), screens.end(),
                                   [&](const ScreenInfo& s) { return s.uuid == record.screen; });
  if (screen != screens.end()) {
    // The earlier preset goes on again if it still exists, and with none before, the screen loses
    // its entry. If the earlier one was deleted meanwhile, neither branch runs.
    if (record.activeBefore && layoutById(*record.activeBefore)) {
      _activate(*record.activeBefore, *screen);
    } else if (!record.activeBefore) {
      activeLayouts.erase(record.screen);
    }
  }

  // Matching against the present windows skips those closed since; the target is the frame
  // recorded before the arrange.
  std::vector<WindowTarget> moves;
  for (const WindowInfo& now : engine.windows()) {
    const auto recorded = std::find_if(record.windows.begin(), record.windows.end(),
                                       [&](const WindowInfo& w) { return w.key() == now.key(); });
    if (recorded != record.windows.end()) moves.push_back(WindowTarget{now, recorded->frame});
  }
  for (const std::string& key : record.framesNoted) originalFrames.erase(key);
  _hidePreview();
  engine.applyMoves(moves);
  layoutsChanged(LayoutsChange{.structure = true});
  _saveState();
}

// Compares what windows took with their tiles and learns a minimum size where one stayed larger.
// The first report that names a window of the batch uses the check up. Returns true once it has
// gone on to plan again, even if that plan found no windows, and false otherwise.
bool MosaroController::_checkAuto(const json::Json& reports) {
  if (!autoCheck || !namesAny(reports, autoCheck->windows)) return false;
  const AutoCheck check = std::move(*autoCheck);
  autoCheck.reset();
  _hidePreview();

  bool learned = false;
  const std::vector<WindowInfo> listed = engine.windows();
  for (const json::Json& report : reports) {
    try {
      const json::Reader in(report, "placed");
      const std::string key = windowKey(in.integer<std::int64_t>("pid"), in.integer<std::int64_t>("wid"));
      const auto window = std::find_if(listed.begin(), listed.end(), [&](const WindowInfo& w) { return w.key() == key; });
      if (window == listed.end()) continue;
      const Bounds target = Bounds::fromJson(in.member("target"));
      const Bounds frame = Bounds::fromJson(in.member("frame"));
      // The sides are judged apart: for a tile 600 wide and a window that took 700, the width 700
      // is learned if the excess of 100 is above kAutoOversize, while a height within the
      // tolerance is passed as 0.
      const bool wider = frame.w - target.w > kAutoOversize;
      const bool taller = frame.h - target.h > kAutoOversize;
      if (!wider && !taller) continue;
      learnMinSize(window->bundle, MinSize(wider ? frame.w : 0, taller ? frame.h : 0));
      learned = true;
    } catch (const json::DecodeError&) {
      // A report that cannot be read teaches nothing; the others still count.
    }
  }
  // rerun limits this to one extra plan, so an application that keeps refusing its tile cannot set
  // off an endless chain.
  if (!learned || check.rerun || !trusted || measuring) return false;

  // One more plan with what was learned. Its undo goes back to before the first run.
  std::optional<AutoUndo> earlier = autoUndo;
  screens = engine.screens();
  if (!_autoArrangeNow(check.screen, engine.focusedWindow())) return true;
  // The second run has put its own record into autoUndo, so the copy taken before replaces it. If
  // there was none, because the toast was already answered, the new record stays.
  if (earlier) autoUndo = std::move(earlier);
  // Empty when the second plan needed no moves.
  if (autoCheck) autoCheck->rerun = true;
  return true;
}

// usageTracking has three states, and the question is asked while it is unset. An answer other
// than yes or no stores nothing, so a later arrange asks again.
void MosaroController::_askAboutUsage() {
  if (config.usageTracking.has_value()) return;
  Toast toast;
  toast.id = "usage-ask";
  toast.title = texts().usageAskTitle();
  toast.text = texts().usageAskText();
  toast.icon = "clock";
  toast.buttons = {ToastControl{"yes", texts().count()}, ToastControl{"no", texts().dontCount()}};
  toast.closable = true;
  toast.timeout = kUsageAskTimeout;
  showToast(toast, [this](const std::string& answer) {
    if (answer == "yes" || answer == "no") setUsageTracking(answer == "yes");
  });
}

}  // namespace mosaro
