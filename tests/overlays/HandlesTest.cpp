/*
 * Plays the life of the handles over the desktop (dividers, knobs and stacks) against a simulated
 * desktop. A test sends a list of items under a group key, which creates, moves or removes panels,
 * and then acts on them with mouse events on a view, input events from the desktop, or changes to
 * windows, screens and the compositor. Results are read from the panels, the log, and the reports
 * that two callbacks collect. A list sent during a drag waits for the drag's end, so the order of
 * press, `set` and release matters in many tests.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

#include "Engine/MosaroInterface.h"
#include "Overlays/Handles/DesktopOverlayPanels.h"
#include "Overlays/PanelPalette.h"
#include "PanelTestSupport.h"

namespace mosaro::host::testing {
namespace {

using Json = nlohmann::json;

// At signs at the very start do not separate anything: "@@a@b" splits at the one after "a" and
// gives "b", while "@desk" has none left to split at. In "a@@b" the second sign belongs to the
// desktop's name.
TEST(OverlayItemsTest, GroupKeysNameTheirDesktopAfterTheFirstAt) {
  const std::pair<const char*, std::optional<std::string>> rows[] = {
      {"preset@desk", "desk"}, {"preset", std::nullopt},     {"preset@", std::nullopt}, {"@desk", std::nullopt},
      {"", std::nullopt},      {"a@b@c", "b@c"},             {"a@@b", "@b"},            {"@@a@b", "b"},
  };
  for (const auto& [key, desktop] : rows) EXPECT_EQ(groupDesktop(key), desktop) << key;
}

// Decoding is lenient inside an item: a bad member falls back to its default or is dropped, and
// the item itself stays in the list. That is why all six entries come back, even the one without
// an id.
TEST(OverlayItemsTest, ItemsDecodeWithTheirDefaults) {
  const auto items = overlayItems(Json::parse(R"([
    {"id": "a", "frame": {"x": 1, "y": 2, "w": 3}, "kind": "knob"},
    {"frame": {"x": 0, "y": 0, "w": 1, "h": 1}},
    {"id": "c", "frame": {"x": "1", "y": 0, "w": 1, "h": 1}},
    {"id": "d", "frame": {"x": 0, "y": 0, "w": 1, "h": 1}, "axis": "y", "windows": [7, -1, 2.5, 4294967295, 4294967296],
     "windowApps": {"7": "org.a", "+8": "org.b", "x9": "org.c", "-0": "org.d", "4294967296": "org.e", "10": 5},
     "inside": true},
    {"id": "e", "frame": {}, "kind": "stack", "axis": "x", "apps": [{"bundle": "org.a", "count": 3, "front": true}, {}, 4]},
    {"id": "f", "frame": {}, "kind": "other"}
  ])"));
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0].kind, OverlayKind::knob());
  EXPECT_EQ(items[0].frame, Rect::make(1, 2, 3, 0)) << "a missing member is 0";
  EXPECT_FALSE(items[1].id);
  EXPECT_FALSE(items[2].frame) << "a text in the frame";
  // This item names no kind. It becomes a divider, and its axis "y" makes it a horizontal one.
  EXPECT_EQ(items[3].kind, OverlayKind::divider(false));
  // Window numbers are 32-bit. 4294967295 is the largest that fits; 4294967296 is dropped and does
  // not wrap round to 0, as are the negative and the fractional number.
  EXPECT_EQ(items[3].windows, (std::vector<std::uint32_t>{7, 4294967295u}));
  // Keys are read as signed decimal text, so "+8" is 8 and "-0" is 0. "x9", the key beyond 32
  // bits, and the entry whose value is a number are dropped.
  EXPECT_EQ(items[3].windowApps, (std::map<std::uint32_t, std::string>{{7, "org.a"}, {8, "org.b"}, {0, "org.d"}}));
  EXPECT_TRUE(items[3].inside);
  EXPECT_EQ(items[4].kind, OverlayKind::stack(true));
  // The empty object becomes an entry with a count of 1, while the bare 4, which is no object, is
  // skipped.
  EXPECT_EQ(items[4].apps, (std::vector<StackApp>{{"org.a", 3, true}, {"", 1, false}}));
  // An unknown kind is treated as a divider, and a missing axis as vertical.
  EXPECT_EQ(items[5].kind, OverlayKind::divider(true));
  EXPECT_NE(OverlayKind::divider(true), OverlayKind::divider(false));
  // Unlike a bad member, one element that is no object discards the whole list, including the good
  // item before it.
  EXPECT_TRUE(overlayItems(Json::parse(R"([{"id": "a"}, 3])")).empty()) << "not an array of objects";
}

// `vertical` describes the strip itself: a tall handle between windows side by side. Pass false
// for one that lies between windows above each other.
OverlayItem divider(const std::string& id, Rect frame, std::vector<std::uint32_t> windows = {}, bool vertical = true) {
  OverlayItem item;
  item.id = id;
  item.frame = frame;
  item.kind = OverlayKind::divider(vertical);
  item.windows = std::move(windows);
  return item;
}

// Makes a column of icons. A test that needs a row replaces `kind` afterwards.
OverlayItem stack(const std::string& id, Rect frame, std::vector<StackApp> apps, std::vector<std::uint32_t> windows = {}) {
  OverlayItem item;
  item.id = id;
  item.frame = frame;
  item.kind = OverlayKind::stack(false);
  item.apps = std::move(apps);
  item.windows = std::move(windows);
  return item;
}

// Works on the engine's own overlays, so the exported C functions and the tests act on the same
// panels. `grips` and `picks` gather everything reported since the start or since a test last
// cleared them.
class HandlesTest : public PanelTest {
 protected:
  HandlesTest() {
    // The report goes through text to become the Json type that the tests index and compare.
    overlays().onGrip = [this](const JsonValue& report) { grips.push_back(Json::parse(report.dump())); };
    overlays().onStackPick = [this](const std::string& id, const std::string& bundle, const std::vector<std::uint32_t>& order) {
      picks.push_back({id, bundle, order});
    };
  }
  ~HandlesTest() override {
    // The groups go while `grips` and `picks` still exist: the callbacks hold `this`, and a report
    // caused by the removal must have somewhere to be stored.
    for (const auto& key : overlays().groupKeys()) overlays().set(key, {});
    advance(1);
  }

  // The cast is to a reference, so an engine with another kind of overlays throws here and does
  // not yield a null pointer.
  DesktopOverlayPanels& overlays() { return dynamic_cast<DesktopOverlayPanels&>(*engine->overlays); }
  std::vector<std::string> phases() {
    std::vector<std::string> out;
    for (const auto& g : grips) out.push_back(g["phase"]);
    return out;
  }

  // Mouse events on a handle, at points in the view (y downwards).
  void mouse(OverlayPanel& p, QEvent::Type type, QPointF at, Qt::MouseButtons held = Qt::LeftButton) {
    // `at` counts from the panel's top left corner, so the global point is the panel's origin plus
    // `at`: {6, 400} on a panel at (714, 25) is (720, 425).
    const QPointF global(p.frame().origin.x + at.x(), p.frame().origin.y + at.y());
    // Keeps the simulated pointer where the event says it is, for code that asks the desktop and
    // not the event.
    desktop().setMouseLocation({global.x(), global.y()});
    // Qt reports no single button for a move, and the held buttons of a release no longer include
    // the one let go. Callers therefore pass Qt::NoButton as `held` with a release.
    QMouseEvent e(type, at, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    // Delivered straight to the view and handled before the call returns. Window stacking and
    // input shapes play no part here.
    QCoreApplication::sendEvent(&p.view(), &e);
  }
  // Escape arrives through the desktop's input and not through the panel. Pending work is run so
  // that the key has been dealt with on return.
  void escape() {
    platform::InputEvent e;
    e.type = platform::InputEventType::keyDown;
    e.keyCode = 53;
    desktop().sendInput(e);
    loop->runPending();
  }

  // The window server's record of a handle's window, on `space`.
  platform::sim::SimWindow reportOn(OverlayPanel& p, std::int64_t space) {
    // The simulated desktop does not get this record from the panel, so it is entered by hand
    // under the panel's own window number. The returned copy does not follow later changes; read
    // those with desktop().window().
    platform::sim::SimWindow shadow;
    shadow.wid = p.windowNumber();
    shadow.pid = desktop().launch({});
    shadow.layer = 3;
    shadow.space = space;
    desktop().openWindow(shadow);
    return shadow;
  }

  // One click on a stack: the stack's id, the application under the pointer, and the neighbouring
  // windows front to back.
  struct Pick {
    std::string id, bundle;
    std::vector<std::uint32_t> order;
    bool operator==(const Pick&) const = default;
  };
  std::vector<Json> grips;
  std::vector<Pick> picks;
  // The part after the at sign names the desktop that is shown, so this group gets panels at once
  // and is not parked.
  const std::string group = "preset@space-1";
};

TEST_F(HandlesTest, GroupsReuseTheirPanelsAndReplaceThoseThatChangeKind) {
  overlays().set(group, {divider("a", Rect::make(714, 25, 12, 875)), divider("b", Rect::make(0, 440, 1440, 12), {}, false)});
  // A QPointer turns null when its panel is destroyed, which lets the test tell a replaced panel
  // from a moved one without touching freed memory.
  QPointer<OverlayPanel> a = overlays().panel(group, "a"), b = overlays().panel(group, "b");
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->isOrderedIn());
  EXPECT_EQ(a->frame(), Rect::make(714, 25, 12, 875));
  EXPECT_TRUE(overlays().visibilityTimerRunning());
  overlays().set(group, {divider("a", Rect::make(700, 25, 12, 875)), divider("b", Rect::make(0, 440, 1440, 12), {}, false)});
  EXPECT_EQ(overlays().panel(group, "a"), a.data()) << "moved, not made again";
  EXPECT_EQ(a->frame(), Rect::make(700, 25, 12, 875));
  const auto log = logLines();
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.ends_with("overlays " + group + ": 2"); }), 1)
      << "logged once, when the count changed";

  // One call checks both cases: "a" comes back with another axis, and "b" is left out.
  overlays().set(group, {divider("a", Rect::make(700, 25, 12, 875), {}, false)});
  // The old panels' deletion has to be carried out before the QPointers can show it.
  deleted();
  EXPECT_FALSE(a) << "an axis change replaces the panel";
  EXPECT_FALSE(b) << "an id not sent again goes";
  ASSERT_TRUE(overlays().panel(group, "a"));
  EXPECT_EQ(overlays().panel(group, "a")->kind, OverlayKind::divider(false));

  overlays().set(group, {});
  EXPECT_TRUE(overlays().groupKeys().empty());
  EXPECT_FALSE(overlays().visibilityTimerRunning()) << "the pass runs exactly while a group exists";
}

TEST_F(HandlesTest, GroupsOfADesktopNotShownAreParkedAndPinnedOnTheirsOtherwise) {
  // No desktop of that name is shown, so the group is noted as parked and no panel is made for it.
  overlays().set("p@elsewhere", {divider("a", Rect::make(714, 25, 12, 875))});
  EXPECT_TRUE(overlays().parked().contains("p@elsewhere"));
  EXPECT_TRUE(overlays().panels("p@elsewhere").empty()) << "its items are dropped";

  overlays().set(group, {divider("a", Rect::make(714, 25, 12, 875))});
  OverlayPanel* p = overlays().panel(group, "a");
  EXPECT_EQ(p->desktop, std::optional<std::string>("space-1"));
  EXPECT_EQ(p->placement(), FloatingPanel::Placement::pinned) << "pinned once shown";

  overlays().parkAll();
  EXPECT_TRUE(overlays().parked().contains(group));
  EXPECT_TRUE(p->isOrderedIn()) << "a parked group's panels stay ordered in";
  // A key without an at sign belongs to no desktop, so there is none to keep its panel on. Parking
  // has to hide such a panel itself and mark it as hidden by the change of desktop.
  overlays().set("nodesk", {divider("n", Rect::make(100, 25, 12, 875))});
  overlays().parkAll();
  EXPECT_TRUE(overlays().panel("nodesk", "n")->hiddenBySpace);
  EXPECT_FALSE(overlays().panel("nodesk", "n")->isOrderedIn());

  // "managed" never pins.
  platform->preferences().setValue(platform->system().bundleValue(platform::BundleKey::identifier).value_or("app.mosaro.Mosaro"),
                                   "overlaySpaces", std::string("managed"));
  // A separate set of panels, made after the preference was written so that it starts in that
  // mode.
  DesktopOverlayPanels managed(platform);
  EXPECT_EQ(managed.spaceMode(), "managed");
  managed.set(group, {divider("m", Rect::make(714, 25, 12, 875))});
  // The same group key that led to a pinned panel above now stays with the current desktop's
  // placement.
  EXPECT_EQ(managed.panel(group, "m")->placement(), FloatingPanel::Placement::currentDesktop);
  managed.set(group, {});
}

TEST_F(HandlesTest, AStrayHandleIsPutBackOnItsDesktop) {
  overlays().set(group, {divider("a", Rect::make(714, 25, 12, 875))});
  OverlayPanel* p = overlays().panel(group, "a");
  // The window server says the handle's window went to another desktop.
  const auto other = desktop().addSpace(desktop().simScreens()[0].displayId, std::string("desk-two"));
  // The panel itself has not moved. Only the window server's record now disagrees with the desktop
  // named in the group key, and the next visibility pass compares the two.
  const platform::sim::SimWindow shadow = reportOn(*p, other);
  overlays().updateVisibility();
  const auto log = logLines();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
    return l.ends_with(R"(overlays: a handle was on desktop ["desk-two"], put back on space-1)");
  })) << ::testing::PrintToString(log);
  EXPECT_EQ(desktop().window(shadow.wid)->space, desktop().currentSpace(desktop().simScreens()[0].displayId));

  // On every desktop (taken so before its pin arrived): asked again to keep to its own, without a log line.
  desktop().setWindowSpace(shadow.wid, 0);
  overlays().updateVisibility();
  EXPECT_EQ(desktop().window(shadow.wid)->space, desktop().currentSpace(desktop().simScreens()[0].displayId));
  // The log is as long as before the second correction, so that one was made silently.
  EXPECT_EQ(logLines().size(), log.size());
}

TEST_F(HandlesTest, AHandleTheWindowServerKeepsElsewhereIsAskedBackAFewTimesOnly) {
  // Monitors that overlap: the window server reports a handle in the overlap on the other monitor's
  // desktop, whatever it is asked.
  overlays().set(group, {divider("a", Rect::make(714, 25, 12, 875))});
  OverlayPanel* p = overlays().panel(group, "a");
  const auto other = desktop().addSpace(desktop().simScreens()[0].displayId, std::string("desk-two"));
  const auto own = desktop().currentSpace(desktop().simScreens()[0].displayId);
  const platform::sim::SimWindow shadow = reportOn(*p, other);
  const auto putBacks = [this] {
    const auto log = logLines();
    return std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("put back on") != std::string::npos; });
  };
  // The record is moved away again before every pass, which imitates a window server that ignores
  // the request.
  for (int pass = 0; pass < 10; ++pass) {
    desktop().setWindowSpace(shadow.wid, other);
    overlays().updateVisibility();
  }
  // Ten passes find the handle astray, but only three of them put it back. Without a limit, the
  // overlays and the window server would contradict each other for ever.
  EXPECT_EQ(putBacks(), 3);

  // Once it was seen on its own desktop, a later stray is put back again.
  desktop().setWindowSpace(shadow.wid, own);
  overlays().updateVisibility();
  desktop().setWindowSpace(shadow.wid, other);
  overlays().updateVisibility();
  EXPECT_EQ(putBacks(), 4);
  EXPECT_EQ(desktop().window(shadow.wid)->space, own);
}

TEST_F(HandlesTest, HandlesStayPutWhenAnotherMonitorComesFirst) {
  // The global space starts at the first monitor. When the one on the right becomes the first, the
  // frames sent so far name places one monitor further right until they are sent again.
  const Rect spot = Rect::make(714, 25, 12, 875);
  overlays().set(group, {divider("a", spot)});
  OverlayPanel* p = overlays().panel(group, "a");
  const QRect placed = p->geometry();
  // The origin moves before the screen is added, so that the screen change is handled with the new
  // origin already in force.
  panels().setWindowOrigin({1440, 0});
  platform::sim::SimScreen left;
  left.frame = Rect::make(-1440, 0, 1440, 900);
  desktop().addScreen(left);
  advance(0);

  EXPECT_EQ(p->geometry(), placed);
  // Geometry is the frame plus the window origin. To keep the geometry at 714 with an origin of
  // 1440, the frame has to become -726.
  EXPECT_EQ(p->frame(), Rect::make(714 - 1440, 25, 12, 875));
  // `spot` has to be shifted together with the frame, or a later return to it would use a place in
  // the old space.
  EXPECT_EQ(p->spot, p->frame());
  // Sent again in the new space, the handle stays where it stands.
  overlays().set(group, {divider("a", Rect::make(714 - 1440, 25, 12, 875))});
  EXPECT_EQ(overlays().panel(group, "a"), p);
  EXPECT_EQ(p->geometry(), placed);
}

TEST_F(HandlesTest, AHandleAWindowManagerMovedAsAMonitorWentIsPutBackAtTheNextScreenChange) {
  overlays().set(group, {divider("a", Rect::make(714, 25, 12, 875))});
  OverlayPanel* p = overlays().panel(group, "a");
  const QRect placed = p->geometry();
  // The first place found after showing is asked again once (a window manager placing it anew); the
  // later move, as its monitor went, stands.
  p->move(placed.topLeft() + QPoint(800, 0));
  p->move(placed.topLeft() + QPoint(800, 0));
  ASSERT_NE(p->geometry(), placed);

  platform::sim::SimScreen second;
  second.frame = Rect::make(1440, 0, 1920, 1080);
  // The new screen does not touch the handle's own place; any screen change makes the panels ask
  // for their places again.
  desktop().addScreen(second);
  advance(0);
  EXPECT_EQ(p->geometry(), placed);
}

TEST_F(HandlesTest, HandlesHideUnderWindowsCoveringTheirMiddle) {
  const auto pid = launch("org.example.Editor", "Editor");
  const auto right = open(pid, Rect::make(720, 25, 720, 875));
  const auto left = open(pid, Rect::make(0, 25, 720, 875));
  // The divider lists the two windows it separates. They touch its middle without covering it, so
  // the handle starts out visible.
  overlays().set(group, {divider("seam", Rect::make(714, 25, 12, 875), {left, right})});
  OverlayPanel& seam = *overlays().panel(group, "seam");
  EXPECT_TRUE(seam.isOrderedIn());

  struct Row {
    const char* name;
    std::function<void()> change;
    bool shown;
  };
  // Shared by the rows through capture by reference: one row opens the window and the next focuses
  // or closes it. The rows therefore depend on their order and cannot run alone.
  std::uint32_t foreign = 0;
  const auto other = launch("org.example.Viewer", "Viewer");
  const Row rows[] = {
      {"a window behind the handle's own", [&] {
         platform::sim::SimWindow w;
         w.pid = other;
         // Spans x 600 to 900 and y 300 to 600, which takes in the handle's middle at (720,
         // 462.5).
         w.frame = Rect::make(600, 300, 300, 300);
         foreign = desktop().openWindow(w);
         // Both of the divider's windows are brought forward again, so the foreign window lies
         // behind them and does not count as covering.
         desktop().focusWindow(pid, right);
         desktop().focusWindow(pid, left);
       }, true},
      {"a foreign window in front", [&] { desktop().focusWindow(other, foreign); }, false},
      {"the foreign window gone", [&] { desktop().closeWindow(foreign); }, true},
      {"a window of ours kept above the others in front", [&] {
         // Same rectangle and layer as the foreign window kept above the others further down. The
         // process it belongs to is what makes the difference: ours does not hide the handle.
         platform::sim::SimWindow w;
         w.pid = desktop().ownPid();
         w.layer = 3;
         w.frame = Rect::make(600, 300, 300, 300);
         foreign = desktop().openWindow(w);
         desktop().focusWindow(w.pid, foreign);
       }, true},
      {"ours gone", [&] { desktop().closeWindow(foreign); }, true},
      {"a foreign window kept above the others in front", [&] {
         platform::sim::SimWindow w;
         w.pid = other;
         w.layer = 3;
         w.frame = Rect::make(600, 300, 300, 300);
         foreign = desktop().openWindow(w);
         desktop().focusWindow(other, foreign);
       }, false},
      {"the window kept above gone", [&] { desktop().closeWindow(foreign); }, true},
      {"its own window grown over the seam", [&] { desktop().moveByUser(left, Rect::make(0, 25, 800, 875)); }, false},
  };
  for (const Row& row : rows) {
    row.change();
    // The pass does not have to run inside this call; the short advance gives it time before the
    // result is read.
    overlays().windowsChanged();
    advance(0.08);
    EXPECT_EQ(seam.isOrderedIn(), row.shown) << row.name;
  }
  // The left window still reaches x 800 and covers the middle at 720, as in the last row. With
  // `inside` set, that no longer hides the handle.
  OverlayItem inside = divider("seam", Rect::make(714, 25, 12, 875), {left, right});
  inside.inside = true;
  overlays().set(group, {inside});
  EXPECT_TRUE(overlays().panel(group, "seam")->isOrderedIn()) << "a handle inside its window stays";
}

TEST_F(HandlesTest, MissionControlFadesEveryHandleAndNewOnesStartHidden) {
  overlays().set(group, {divider("a", Rect::make(714, 25, 12, 875))});
  OverlayPanel* a = overlays().panel(group, "a");
  overlays().setMissionControl(true);
  advance(0.18);
  EXPECT_DOUBLE_EQ(a->shownAlpha(), 0);
  overlays().set(group, {divider("a", Rect::make(714, 25, 12, 875)), divider("b", Rect::make(0, 440, 1440, 12), {}, false)});
  // No time passes between `set` and this check, so the new handle starts at 0 and is not faded
  // out from full view.
  EXPECT_DOUBLE_EQ(overlays().panel(group, "b")->shownAlpha(), 0);
  overlays().setMissionControl(false);
  // Fading back in covers both handles, including the one that has never been seen yet.
  advance(0.25);
  EXPECT_DOUBLE_EQ(a->shownAlpha(), 1);
  EXPECT_DOUBLE_EQ(overlays().panel(group, "b")->shownAlpha(), 1);
}

TEST_F(HandlesTest, MarksFollowTheHandlesSizeAndShowWhileHovered) {
  struct Row {
    double w, h;
    bool vertical;
    QSizeF mark;
    double shadow;
  };
  // The mark is 44 long on a 200 point handle and 30 on a 60 point one. It is 6 thick on a handle
  // of 10 but 4 on one of 5. The shadow is present at 12 and gone at 10.
  const Row rows[] = {{12, 200, true, {6, 44}, 0.28}, {10, 200, true, {6, 44}, 0}, {5, 200, true, {4, 44}, 0},
                      {12, 60, true, {6, 30}, 0.28},  {200, 12, false, {44, 6}, 0.28}};
  for (const Row& row : rows) {
    overlays().set(group, {divider("d", Rect::make(100, 100, row.w, row.h), {}, row.vertical)});
    // The mark belongs to the panel, so this reference must not be used after the group is emptied
    // at the end of the round.
    const layers::Layer& mark = *overlays().panel(group, "d")->view().mark();
    EXPECT_EQ(mark.model().bounds.size(), row.mark) << row.w << "x" << row.h;
    EXPECT_DOUBLE_EQ(mark.model().shadowOpacity, row.shadow) << row.w << "x" << row.h;
    // Half the shorter side makes the ends fully round: a 6 by 44 mark has a radius of 3.
    EXPECT_DOUBLE_EQ(mark.model().cornerRadius, std::min(row.mark.width(), row.mark.height()) / 2);
    overlays().set(group, {});
  }
  OverlayItem knob;
  knob.id = "k";
  knob.frame = Rect::make(300, 300, 30, 30);
  knob.kind = OverlayKind::knob();
  overlays().set(group, {knob});
  OverlayPanel& p = *overlays().panel(group, "k");
  OverlayView& view = p.view();
  view.pointerEntered();
  // The animation's target, duration and timing are read right after the event, so the clock need
  // not run.
  const auto* opacity = view.mark()->animation("opacity");
  ASSERT_TRUE(opacity);
  EXPECT_DOUBLE_EQ(std::get<double>(*opacity->to), 1);
  EXPECT_DOUBLE_EQ(opacity->duration, 0.15);
  EXPECT_EQ(opacity->timing, layers::TimingFunction::easeOut());
  EXPECT_EQ(std::get<layers::Transform3D>(*view.mark()->animation("transform")->to), layers::Transform3D::scale(1, 1, 1));
  EXPECT_EQ(view.pushedCursor(), Qt::OpenHandCursor);
  mouse(p, QEvent::MouseButtonPress, {15, 15});
  EXPECT_EQ(view.mark()->model().backgroundColor, QColor::fromRgb(0x0A6CFF)) << "a pressed knob shows the accent";
  EXPECT_TRUE(view.dot()->model().hidden);
  EXPECT_EQ(view.mark()->model().borderColor, withAlpha(Qt::white, 0.9));
  EXPECT_DOUBLE_EQ(view.mark()->model().borderWidth, 1.5);
  mouse(p, QEvent::MouseButtonRelease, {15, 15}, Qt::NoButton);
  // The button was released over the knob, so the hover is still on and this leave is what ends
  // it.
  view.pointerLeft();
  // Looked up again because the leave starts a new animation; the earlier pointer belonged to the
  // one for entering.
  opacity = view.mark()->animation("opacity");
  EXPECT_DOUBLE_EQ(std::get<double>(*opacity->to), 0);
  EXPECT_DOUBLE_EQ(opacity->duration, 0.22);
  EXPECT_EQ(opacity->timing, layers::TimingFunction::easeIn());
  EXPECT_EQ(std::get<layers::Transform3D>(*view.mark()->animation("transform")->to), layers::Transform3D::scale(0.8, 0.8, 1));
  EXPECT_FALSE(view.pushedCursor());
}

// A window manager that takes the press for a moment sends the handle a leave while the button is
// down; where the release comes decides the hover, as without a compositor a handle not hovered is
// shaped away and a second click at once would fall through it.
TEST_F(HandlesTest, AReleaseOverTheHandleKeepsItsHoverAfterALeaveDuringThePress) {
  struct Case {
    const char* name;
    QPointF release;
    bool hovered;
  } cases[] = {{"released over it", {6, 400}, true}, {"released beside it", {60, 400}, false}};
  for (const Case& c : cases) {
    overlays().set(group, {divider("a", Rect::make(714, 25, 12, 875))});
    OverlayPanel& a = *overlays().panel(group, "a");
    OverlayView& view = a.view();
    view.pointerEntered();
    // Noted while hovered, so the check after the release can ask for the same cursor without
    // naming it.
    const auto cursor = view.pushedCursor();
    mouse(a, QEvent::MouseButtonPress, {6, 400});
    // Comes between press and release. The hover may not be settled here, since the handle's strip
    // is 12 wide and the release at x 6 is over it while the one at x 60 is not.
    view.pointerLeft();
    mouse(a, QEvent::MouseButtonRelease, c.release, Qt::NoButton);
    EXPECT_EQ(view.hovered(), c.hovered) << c.name;
    EXPECT_EQ(view.pushedCursor(), c.hovered ? cursor : std::nullopt) << c.name;
    const auto* opacity = view.mark()->animation("opacity");
    // Without a running animation the layer's own opacity is what shows, so either source gives
    // the value aimed at.
    const double shown = opacity ? std::get<double>(*opacity->to) : view.mark()->model().opacity;
    EXPECT_DOUBLE_EQ(shown, c.hovered ? 1 : 0) << c.name;
    overlays().set(group, {});
  }
}

// Without a compositor the pointer's moves come from a global watch. A window manager may hold a press
// on the handle while the moves that follow already arrive: the handle keeps its whole area for the
// press, so that it is not shaped away under it, but not for a press that never comes. Where the pointer
// is when the press is heard may already be further on.
TEST_F(HandlesTest, APressOnItsWayToAHandleKeepsTheHandleWholeWhileThePointerMovesOn) {
  panels().setCompositing(false);
  struct Case {
    const char* name;
    double pressX;  // from the handle's left edge; none when negative
    double wait;
    bool hovered;
  } cases[] = {{"a press still on its way", 6, 0, true},
               {"a press heard once the pointer had moved on", 40, 0, true},
               {"a press that never came", 6, 1.1, false},
               {"no press", -1, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grips.clear();
    overlays().set(group, {divider("a", Rect::make(714, 25, 12, 875))});
    OverlayPanel& a = *overlays().panel(group, "a");
    const auto heard = [&](platform::InputEventType type, double x) {
      platform::InputEvent e;
      e.type = type;
      // Input events count y from the bottom of the 900 point screen: the handle's middle at 462.5
      // from the top is sent as 437.5.
      e.location = {a.frame().origin.x + x, 900 - a.frame().midY()};
      desktop().sendInput(e);
      loop->runPending();
    };
    heard(platform::InputEventType::mouseMoved, 6);
    ASSERT_TRUE(a.view().hovered());
    // The press at 40 lies outside the 12 point handle, yet it counts, because the handle was
    // hovered when the press was heard.
    if (c.pressX >= 0) heard(platform::InputEventType::leftMouseDown, c.pressX);
    // 1.1 seconds without the press reaching the handle is long enough for it to give up waiting.
    advance(c.wait);
    // Well off the handle. Without a press awaited this ends the hover, as the last case shows.
    heard(platform::InputEventType::mouseMoved, 40);
    EXPECT_EQ(a.view().hovered(), c.hovered);
    if (c.hovered) {
      // Only now does the view get the press itself. The gesture then has to run as usual, with
      // the one hover report that came from the global watch.
      mouse(a, QEvent::MouseButtonPress, {6, 400});
      mouse(a, QEvent::MouseMove, {40, 400});
      mouse(a, QEvent::MouseButtonRelease, {40, 400}, Qt::NoButton);
      EXPECT_EQ(phases(), (std::vector<std::string>{"hover", "down", "move", "up"}));
    }
    overlays().set(group, {});
    deleted();
  }
  panels().setCompositing(true);
}

// Handles shown under a compositor, which then quits: a handle not hovered is shaped away, so only the
// global watch can tell it of the pointer, and that watch must start then, not when the handles are sent
// again. It still does after the compositor came back and went again.
TEST_F(HandlesTest, AHandleShownUnderACompositorStillTakesThePointerOnceTheCompositorQuits) {
  overlays().set(group, {divider("a", Rect::make(714, 25, 12, 875))});
  OverlayPanel& a = *overlays().panel(group, "a");
  // Here `x` is a global position: 720 is the middle of the handle, which spans 714 to 726, and
  // 300 is far outside.
  const auto moved = [&](double x) {
    platform::InputEvent e;
    e.type = platform::InputEventType::mouseMoved;
    e.location = {x, 900 - a.frame().midY()};
    desktop().sendInput(e);
    loop->runPending();
  };
  // The second round starts after the compositor has come back once, so a watch that starts a
  // single time would fail it.
  for (const char* round : {"first", "again"}) {
    SCOPED_TRACE(round);
    panels().setCompositing(false);
    moved(720);
    EXPECT_TRUE(a.view().hovered());
    EXPECT_EQ(a.mask(), QRegion(a.rect())) << "the hovered handle takes its whole area";
    moved(300);
    EXPECT_FALSE(a.view().hovered());
    panels().setCompositing(true);
  }
  overlays().set(group, {});
  deleted();
}

TEST_F(HandlesTest, AStackIsClickedWithinFourPointsAndDraggedBeyond) {
  const auto pid = launch("org.example.Editor", "Editor");
  // The second window opens over the first with the same frame, so it is in front. That is why the
  // pick below lists w2 before w1.
  const auto w1 = open(pid, Rect::make(0, 25, 720, 875)), w2 = open(pid, Rect::make(0, 25, 720, 875));
  overlays().set(group, {stack("s", Rect::make(20, 100, 38, 200), {{"org.a", 1, true}, {"org.b", 2, false}}, {w1, w2})});
  OverlayPanel& p = *overlays().panel(group, "s");
  // A stack cannot tell a click from a drag at the press, so it reports nothing until the pointer
  // has gone further than 4 points or the button is released.
  mouse(p, QEvent::MouseButtonPress, {19, 36});
  mouse(p, QEvent::MouseMove, {19, 40});
  mouse(p, QEvent::MouseButtonRelease, {19, 40}, Qt::NoButton);
  EXPECT_TRUE(grips.empty()) << "4 points is still a click";
  EXPECT_EQ(picks, (std::vector<Pick>{{"s", "org.b", {w2, w1}}})) << "the neighbours front to back";

  picks.clear();
  mouse(p, QEvent::MouseButtonPress, {19, 36});
  // Five points from the press. This move passes the limit, so it brings both the held-back "down"
  // and its own "move".
  mouse(p, QEvent::MouseMove, {19, 41});
  mouse(p, QEvent::MouseMove, {19, 60});
  EXPECT_EQ(phases(), (std::vector<std::string>{"down", "move", "move"}));
  EXPECT_DOUBLE_EQ(p.shownAlpha(), 1) << "a dragged stack stays in full view";
  mouse(p, QEvent::MouseButtonRelease, {19, 60}, Qt::NoButton);
  EXPECT_EQ(phases(), (std::vector<std::string>{"down", "move", "move", "up"}));
  EXPECT_TRUE(picks.empty());
  // The stack's origin is (20, 100), so the release at (19, 60) in the view is reported as (39,
  // 160).
  EXPECT_EQ(grips.back()["x"], 39.0);
  EXPECT_EQ(grips.back()["y"], 160.0) << "top-left coordinates";
  EXPECT_EQ(grips.back()["clicks"], 1);
  EXPECT_EQ(p.view().cursor().shape(), Qt::ArrowCursor);

  // The pick index at the icons' boundaries (truncated towards zero).
  const std::pair<double, std::size_t> rows[] = {{0, 0}, {34, 0}, {35, 1}, {66, 1}};
  for (const auto& [y, index] : rows) {
    picks.clear();
    p.view().pick(QPointF(19, y));
    ASSERT_EQ(picks.size(), 1u) << y;
    EXPECT_EQ(picks[0].bundle, index == 0 ? "org.a" : "org.b") << y;
  }
  picks.clear();
  // 67 is 64 points past the start, which gives index 2, and a stack of two has no such entry.
  p.view().pick(QPointF(19, 67));
  EXPECT_TRUE(picks.empty()) << "past the last icon";
}

TEST_F(HandlesTest, AnApplicationWithoutAnIconShowsItsInitialInTheStack) {
  // Launched with a lower-case name, so the expected "E" can only come from changing the case.
  launch("org.example.Editor", "editor");
  overlays().set(group, {stack("s", Rect::make(20, 100, 38, 100), {{"org.example.Editor", 1, true}, {"org.example.gone", 1, false}})});
  OverlayView& view = overlays().panel(group, "s")->view();
  ASSERT_EQ(view.initials().size(), 2u);
  EXPECT_EQ(view.initials()[0], "E") << "the running application's name, upper case";
  // Whether a generic picture is found depends on the machine the test runs on, so both outcomes
  // are accepted.
  EXPECT_TRUE(!view.icons()[1].isNull() || view.initials()[1] == "G") << "an unknown one: a generic picture or its initial";

  const QImage shown = view.grab().toImage();
  const QColor card = PanelPalette::card().current();
  int marked = 0;
  // Looks at a square of 26 by 26 pixels, 676 in all, within the first icon's place. More than 338
  // of them must differ from the card's colour, by more than 8.
  for (int y = 6; y < 32; ++y)
    for (int x = 6; x < 32; ++x) marked += near(shown.pixelColor(x, y), card, 8) ? 0 : 1;
  EXPECT_GT(marked, 26 * 26 / 2) << "the first place is drawn, not left blank";
}

// The library sizes a strip for its icons alone; a count badge of several digits must still show whole.
TEST_F(HandlesTest, AWindowCountOfSeveralDigitsStaysInsideTheStrip) {
  struct Row {
    const char* name;
    bool across;
    Rect frame;
    int count;
  };
  const Row rows[] = {
      {"ten in a column", false, Rect::make(20, 100, 36, 38), 10},
      {"a hundred in a column", false, Rect::make(20, 100, 36, 38), 100},
      {"twelve in a row", true, Rect::make(20, 100, 38, 36), 12},
  };
  // A loose range for the badge's red, so that softened edges and shades of it still count.
  const auto red = [](const QColor& c) { return c.red() > 170 && c.green() < 110 && c.blue() < 110; };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OverlayItem item = stack("s", row.frame, {{"org.example.Editor", row.count, true}});
    // The helper makes a column; this turns the strip into a row where the case asks for one.
    item.kind = OverlayKind::stack(row.across);
    overlays().set(group, {item});
    const QImage shown = overlays().panel(group, "s")->view().grab().toImage();
    int badge = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) badge += red(shown.pixelColor(x, y)) ? 1 : 0;
      // Red in the last column of pixels would mean that the badge reaches or passes the edge and
      // is cut.
      EXPECT_FALSE(red(shown.pixelColor(shown.width() - 1, y))) << "the badge runs off the right edge at y " << y;
    }
    // Guards the check above, which would also pass if no badge were painted at all.
    EXPECT_GT(badge, 20) << "the badge is drawn";
    overlays().set(group, {});
  }
}

// WCAG's contrast ratio of two opaque colours.
double contrast(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    // Undoes the sRGB curve, because the weights below apply to linear light and not to stored
    // colour values.
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double x = luminance(a), y = luminance(b);
  // The lighter colour always goes on top, so the order of the arguments does not matter. White
  // against black gives 1.05 / 0.05, which is 21; equal colours give 1.
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// Without a compositor the hovered strip is opaque: its white mark must still stand out from it plainly,
// in both appearances.
TEST_F(HandlesTest, AHoveredHandleWithoutACompositorShowsItsMarkPlainly) {
  panels().setCompositing(false);
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    SCOPED_TRACE(appearance == Appearance::light ? "light" : "dark");
    HostAppearance::set(appearance);
    overlays().set(group, {divider("a", Rect::make(714, 25, 12, 875))});
    OverlayPanel& a = *overlays().panel(group, "a");
    a.view().pointerEntered();
    // Long enough for the hover's fade to end, so the picture shows the final colours.
    advance(1);
    const QImage shown = a.view().grab().toImage();
    const QColor mark = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    // The mark is 44 long in the middle of the 875 point handle, so 20 points from the top there
    // is only the strip.
    const QColor strip = shown.pixelColor(shown.width() / 2, 20);
    EXPECT_TRUE(near(mark, Qt::white, 8)) << mark.name().toStdString();
    EXPECT_GE(contrast(mark, strip), 3.0) << strip.name().toStdString();
    overlays().set(group, {});
    deleted();
  }
  // The appearance is not part of the fixture's objects, so it is put back by hand for the tests
  // that follow.
  HostAppearance::set(Appearance::light);
  panels().setCompositing(true);
}

TEST_F(HandlesTest, EscapeCancelsADividerDragOnceAndTheReleaseStillEndsIt) {
  overlays().set(group, {divider("a", Rect::make(714, 25, 12, 875)), divider("b", Rect::make(0, 440, 1440, 12), {}, false)});
  OverlayPanel& a = *overlays().panel(group, "a");
  OverlayPanel& b = *overlays().panel(group, "b");
  a.view().pointerEntered();
  mouse(a, QEvent::MouseButtonPress, {6, 400});
  EXPECT_TRUE(overlays().dragging());
  EXPECT_DOUBLE_EQ(b.shownAlpha(), 0) << "the other handles get out of the way";
  mouse(a, QEvent::MouseMove, {10, 400});
  // The dragged handle is dimmed to 0.01 and not to 0 like the others.
  EXPECT_DOUBLE_EQ(a.shownAlpha(), 0.01);
  escape();
  // The second Escape and the move after it must leave no report: the drag counts as cancelled
  // from the first one on.
  escape();
  mouse(a, QEvent::MouseMove, {20, 400});
  // A group sent meanwhile waits; only its last list counts.
  overlays().set(group, {divider("a", Rect::make(714, 25, 12, 875))});
  overlays().set(group, {divider("a", Rect::make(720, 25, 12, 875)), divider("c", Rect::make(0, 300, 1440, 12), {}, false)});
  EXPECT_EQ(overlays().pending().at(group).size(), 2u);
  mouse(a, QEvent::MouseButtonRelease, {20, 400}, Qt::NoButton);
  EXPECT_EQ(phases(), (std::vector<std::string>{"hover", "down", "move", "cancel"})) << "one cancel, no up";
  EXPECT_EQ(grips[3]["clicks"], 0);
  EXPECT_FALSE(overlays().dragging());
  EXPECT_DOUBLE_EQ(a.shownAlpha(), 1);
  EXPECT_TRUE(overlays().pending().empty());
  // The first waiting list had x at 714 and no "c". Finding 720 and "c" shows that the second one
  // replaced it and was not merged with it.
  EXPECT_EQ(a.frame(), Rect::make(720, 25, 12, 875)) << "the last list was applied at the release";
  EXPECT_TRUE(overlays().panel(group, "c"));
}

// A compositor that comes or goes while a divider is dragged leaves the dragged handle's window, which holds
// the pointer's grab, until the release: the drag goes on and ends where the hand lets go. The window is
// made for the compositor then.
TEST_F(HandlesTest, ADragOutlivesACompositorComingOrGoingAndItsHandleIsMadeAgainAfter) {
  for (const bool composited : {false, true}) {
    SCOPED_TRACE(composited ? "a compositor came" : "the compositor went");
    panels().setCompositing(!composited);
    overlays().set(group, {divider("a", Rect::make(714, 25, 12, 875)), divider("b", Rect::make(0, 440, 1440, 12), {}, false)});
    OverlayPanel& a = *overlays().panel(group, "a");
    OverlayPanel& b = *overlays().panel(group, "b");
    // The native window's id changes when the window is made again, while the panel object stays
    // the same. This is how the test sees which windows were replaced.
    const WId held = a.winId(), other = b.winId();
    grips.clear();
    // The pointer never entered the handle in this test, so the reports start with "down" and have
    // no "hover".
    mouse(a, QEvent::MouseButtonPress, {6, 400});
    panels().setCompositing(composited);
    EXPECT_EQ(a.winId(), held) << "the dragged handle keeps its window";
    EXPECT_NE(b.winId(), other) << "the others are made for the compositor at once";
    EXPECT_TRUE(a.isOrderedIn());
    if (!composited) {
      EXPECT_FALSE(a.mask().isEmpty()) << "cut to what it paints, without a compositor to blend it";
    }
    mouse(a, QEvent::MouseMove, {20, 400});
    mouse(a, QEvent::MouseButtonRelease, {20, 400}, Qt::NoButton);
    EXPECT_EQ(phases(), (std::vector<std::string>{"down", "move", "up"}));
    EXPECT_FALSE(overlays().dragging());
    // The dragged handle's window is not replaced inside its own release event but in the work
    // that runs after it.
    advance(0);
    EXPECT_NE(a.winId(), held) << "made again once let go";
    EXPECT_EQ(a.testAttribute(Qt::WA_TranslucentBackground), composited);
    EXPECT_TRUE(a.isOrderedIn());
    overlays().set(group, {});
    deleted();
  }
  panels().setCompositing(true);
}

TEST_F(HandlesTest, TheReleaseMayCloseItsOwnPanel) {
  overlays().set(group, {divider("a", Rect::make(714, 25, 12, 875))});
  QPointer<OverlayPanel> a = overlays().panel(group, "a");
  mouse(*a, QEvent::MouseButtonPress, {6, 400});
  // The empty list waits for the drag, so the panel is still there to take its release.
  overlays().set(group, {});
  // Applying the list removes the panel while its own view is handling this event. It must
  // therefore outlive the call and be destroyed later, by `deleted` below.
  mouse(*a, QEvent::MouseButtonRelease, {6, 400}, Qt::NoButton);
  EXPECT_EQ(phases(), (std::vector<std::string>{"down", "up"}));
  EXPECT_TRUE(overlays().groupKeys().empty());
  deleted();
  EXPECT_FALSE(a);
}

TEST_F(HandlesTest, ADragWhoseReleaseIsLostEndsAsEscapeThenReleaseWould) {
  overlays().set(group, {divider("a", Rect::make(714, 25, 12, 875)), divider("b", Rect::make(0, 440, 1440, 12), {}, false)});
  OverlayPanel& a = *overlays().panel(group, "a");
  SCOPED_TRACE("the dragged panel is hidden");
  mouse(a, QEvent::MouseButtonPress, {6, 400});
  // Leaves out "b" so that the check below can tell whether the waiting list was applied.
  overlays().set(group, {divider("a", Rect::make(714, 25, 12, 875))});
  a.orderOut();
  EXPECT_EQ(phases(), (std::vector<std::string>{"down", "cancel"}));
  EXPECT_EQ(grips.back()["clicks"], 0);
  EXPECT_FALSE(overlays().dragging());
  EXPECT_TRUE(overlays().pending().empty());
  EXPECT_FALSE(overlays().panel(group, "b")) << "the waiting list was applied";

  SCOPED_TRACE("no button is held any more");
  grips.clear();
  // The panel was ordered out by the first part; this pass shows it again for the next drag.
  overlays().updateVisibility();
  OverlayPanel& again = *overlays().panel(group, "a");
  mouse(again, QEvent::MouseButtonPress, {6, 400});
  // The mouse helper sends events but does not set the desktop's button state, so it is set here.
  // While it says held, the drag goes on however long nothing arrives.
  desktop().setMouseButtons(1);
  advance(1);
  EXPECT_TRUE(overlays().dragging());
  desktop().setMouseButtons(0);
  advance(1);
  EXPECT_TRUE(overlays().dragging()) << "the release may still wait in the queue";
  // One check that finds no button held is not enough; the drag is given up at the second, a
  // second later.
  advance(1);
  EXPECT_EQ(phases(), (std::vector<std::string>{"down", "cancel"}));
  EXPECT_FALSE(overlays().dragging());
  EXPECT_FALSE(again.view().pressed());

  SCOPED_TRACE("the hand let go before the program took the drag's moves and release");
  grips.clear();
  overlays().updateVisibility();
  OverlayPanel& late = *overlays().panel(group, "a");
  mouse(late, QEvent::MouseButtonPress, {6, 400});
  // The desktop has reported no button since the part before. One check passes that way, then the
  // late events arrive and the drag must end with "up" and not "cancel".
  advance(1);
  mouse(late, QEvent::MouseMove, {20, 400});
  mouse(late, QEvent::MouseButtonRelease, {20, 400}, Qt::NoButton);
  EXPECT_EQ(phases(), (std::vector<std::string>{"down", "move", "up"}));
  EXPECT_FALSE(overlays().dragging());
}

// A busy program hears of the press after the pointer has moved on: each report tells where its event
// happened, or a drag measured from the press would leave the seam short of the pointer.
TEST_F(HandlesTest, AGesturesReportsTellWhereEachEventHappened) {
  overlays().set(group, {divider("a", Rect::make(716, 25, 8, 875))});
  OverlayPanel& p = *overlays().panel(group, "a");
  const auto late = [&](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    // Deliberately far from every event below, so a report that used the pointer's current place
    // would show 1000 and 600.
    desktop().setMouseLocation({1000, 600});  // where the pointer is by the time the event is handled
    const QPointF global(p.frame().origin.x + at.x(), p.frame().origin.y + at.y());
    QMouseEvent e(type, at, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&p.view(), &e);
  };
  late(QEvent::MouseButtonPress, {4, 400}, Qt::LeftButton);
  late(QEvent::MouseMove, {40, 410}, Qt::LeftButton);
  late(QEvent::MouseButtonRelease, {90, 420}, Qt::NoButton);
  ASSERT_EQ(phases(), (std::vector<std::string>{"down", "move", "up"}));
  // The panel's origin (716, 25) plus each event's point: 716 + 4 is 720, 716 + 40 is 756 and 716
  // + 90 is 806; 25 + 400 is 425, and so on.
  const double xs[] = {720, 756, 806}, ys[] = {425, 435, 445};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(grips[i]["x"], xs[i]) << phases()[i];
    EXPECT_EQ(grips[i]["y"], ys[i]) << phases()[i];
  }
}

TEST_F(HandlesTest, HidingTheDraggedPanelWhileParkingAppliesTheWaitingListSafely) {
  // The drag's end applies the list that waited for it, which removes the very group being walked.
  overlays().set("nodesk", {divider("a", Rect::make(714, 25, 12, 875)), divider("b", Rect::make(0, 440, 1440, 12), {}, false)});
  OverlayPanel& a = *overlays().panel("nodesk", "a");
  mouse(a, QEvent::MouseButtonPress, {6, 400});
  // Held back because of the press above, so the group is still whole when parking starts to walk
  // it.
  overlays().set("nodesk", {});
  // The key names no desktop, so parking hides its panels. Hiding the dragged one ends the drag,
  // which applies the empty list in the middle of that walk.
  overlays().parkAll();
  EXPECT_EQ(phases(), (std::vector<std::string>{"down", "cancel"}));
  EXPECT_FALSE(overlays().dragging());
  EXPECT_TRUE(overlays().groupKeys().empty());
}

// Runs `handler` when the watched widget is shown: a stand-in for whatever the window system runs from
// inside a call that shows a panel.
class OnShow : public QObject {
 public:
  explicit OnShow(std::function<void()> handler) : handler_(std::move(handler)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    // The handler is taken out before it runs, so it runs once, even if it causes another show of
    // the watched widget. The copy being run also stays alive for the whole call.
    if (event->type() == QEvent::Show && handler_) std::exchange(handler_, nullptr)();
    // False lets the event go on to the widget, so the panel is shown as usual.
    return false;
  }

 private:
  std::function<void()> handler_;
};

TEST_F(HandlesTest, AHandlerRunFromInsideAWalkMaySendTheGroupsAgain) {
  // Shares no id with the groups it replaces, so both panels of the walk are removed by it.
  const auto others = [] { return std::vector<OverlayItem>{divider("c", Rect::make(300, 25, 12, 875))}; };
  struct Row {
    const char* name;
    bool compositing;
    std::function<void(OverlayPanel& a, OnShow& filter)> walk;
  };
  const Row rows[] = {
      {"the visibility pass shows a panel", true,
       [this](OverlayPanel& a, OnShow& filter) {
         a.installEventFilter(&filter);
         // Both panels are hidden first, so the pass has more to show than the one whose Show
         // event replaces the group under it.
         a.orderOut();
         overlays().panel(group, "b")->orderOut();
         overlays().updateVisibility();
       }},
      {"the pointer enters a handle without a compositor", false,
       [this, others](OverlayPanel& a, OnShow&) {
         // Replaces the fixture's callback: the report that the pointer entered is what sends the
         // groups again, from inside the handling of the pointer's move.
         overlays().onGrip = [this, others](const JsonValue&) { overlays().set(group, others()); };
         platform::InputEvent e;
         e.type = platform::InputEventType::mouseMoved;
         e.location = {a.frame().midX(), 900 - a.frame().midY()};
         desktop().sendInput(e);
         loop->runPending();
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    panels().setCompositing(row.compositing);
    overlays().set(group, {divider("a", Rect::make(714, 25, 12, 875)), divider("b", Rect::make(0, 440, 1440, 12), {}, false)});
    QPointer<OverlayPanel> a = overlays().panel(group, "a"), b = overlays().panel(group, "b");
    ASSERT_TRUE(a && b);
    OnShow filter([this, others] { overlays().set(group, others()); });
    row.walk(*a, filter);
    // Otherwise the callback of the second row would go on replacing groups at later reports.
    overlays().onGrip = nullptr;
    deleted();
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    ASSERT_TRUE(overlays().panel(group, "c"));
    // The group that arrived during the walk must be in place and shown, not lost to the walk that
    // it interrupted.
    EXPECT_TRUE(overlays().panel(group, "c")->isOrderedIn());
    overlays().set(group, {});
    deleted();
  }
  panels().setCompositing(true);
}

TEST_F(HandlesTest, OverlaysGoingAwayDuringADragReportNothingMore) {
  auto own = std::make_unique<DesktopOverlayPanels>(platform);
  std::vector<std::string> reported;
  own->onGrip = [&](const JsonValue& report) { reported.push_back(Json::parse(report.dump())["phase"]); };
  own->set("nodesk", {divider("a", Rect::make(714, 25, 12, 875)), divider("b", Rect::make(0, 440, 1440, 12), {}, false)});
  mouse(*own->panel("nodesk", "a"), QEvent::MouseButtonPress, {6, 400});
  own->set("nodesk", {divider("a", Rect::make(714, 25, 12, 875))});
  // Destroyed while the press is still held and a list is waiting. It is done by hand because
  // `reported`, declared later, would otherwise be destroyed before the panels whose callback
  // writes to it.
  own.reset();
  // Gives anything left over from the drag the time to report, if it still could.
  advance(1);
  EXPECT_EQ(reported, std::vector<std::string>{"down"}) << "closing its panels is not the end of a drag";
}

TEST_F(HandlesTest, TheCFunctionsReadTheirArgumentsAndMoveHandles) {
  mosaro_set_overlays(group.c_str(), R"([{"id": "s", "frame": {"x": 10, "y": 100, "w": 38, "h": 100}, "kind": "stack",
                                       "apps": [{"bundle": "org.a", "front": true}, {"bundle": "org.b"}]}])");
  OverlayPanel* s = overlays().panel(group, "s");
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->view().across());
  // The arguments are x, y, width and height, and the last one turns the strip into a row. No
  // group key is given: the item's id finds the panel.
  mosaro_move_overlay("s", 30, 200, 100, 38, true);
  EXPECT_EQ(s->frame(), Rect::make(30, 200, 100, 38));
  // `spot` has to follow the move as well, since it is the place the panel is put back to.
  EXPECT_EQ(s->spot, Rect::make(30, 200, 100, 38));
  EXPECT_TRUE(s->view().across());
  // One bad number rejects the whole call, the direction included: the strip is not moved in part.
  mosaro_move_overlay("s", std::nan(""), 0, 1, 1, false);
  EXPECT_EQ(s->frame(), Rect::make(30, 200, 100, 38)) << "a non-finite argument does nothing";
  mosaro_set_overlays(group.c_str(), R"([{"id": "s", "frame": {"x": 10, "y": 100, "w": 38, "h": 100}, "kind": "stack"}])");
  EXPECT_FALSE(s->view().across()) << "sending the group again clears the move's direction";
  // The list just sent has no applications, so "org.b" is not in the stack any more. The call has
  // to cope with that; nothing is checked after it.
  s->showFront("org.b");
  // Text that does not parse acts like an empty list and removes the group, so `s` must not be
  // used from here on.
  mosaro_set_overlays(group.c_str(), "not json");
  EXPECT_TRUE(overlays().groupKeys().empty());
}

}  // namespace
}  // namespace mosaro::host::testing
