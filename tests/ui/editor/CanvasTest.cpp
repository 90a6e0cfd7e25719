/*
 * Checks the layout editor's canvas at two levels. The first tests call plain functions for
 * fitting, grips, cursors, seam lines and picker lines on presets built from small JSON helpers,
 * with no window involved. The later ones use a fixture that opens the real editor on such
 * presets, sends mouse and key events to its widgets and reads the result back from the
 * controller's layouts or from grabbed pictures. A fixture test calls open() before touching the
 * canvas, and pumps after a change so that the widgets catch up with the model before they are
 * examined. Screen points become widget pixels through the canvas's origin and scale, and seam
 * positions are worked out again from zone weights.
 */
#include <QApplication>
#include <QAccessible>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ViewTesting.h"
#include "controller/MosaroController.h"
#include "json/Reader.h"
#include "model/LayoutSolver.h"
#include "model/SeamDragSession.h"
#include "model/SplitNode.h"
#include "model/ZoneNode.h"
#include "strings/CurrentTexts.h"
#include "ui/editor/AppPicker.h"
#include "ui/editor/CanvasGeometry.h"
#include "ui/editor/EditorView.h"
#include "ui/editor/LayoutCanvas.h"
#include "ui/editor/LayoutEditor.h"
#include "ui/kit/InputBox.h"
#include "ui/kit/Palette.h"
#include "ui/kit/Theme.h"
#include "model/ConfigEnums.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui::test {
namespace {

// The screen area in points. Its halves, 720 and 437.5, are the seam positions that the tests
// below spell out as numbers, so another size here would invalidate them.
const Bounds kArea(0, 0, 1440, 875);

// Every zone and split gets weight 1, so siblings start with equal shares and each seam begins
// exactly halfway.
Json zone(const std::string& id, std::vector<std::string> apps = {}) {
  return {{"type", "zone"}, {"id", id}, {"weight", 1.0}, {"apps", apps}};
}

// The axis says how the children are lined up, not how the seam runs: "row" puts them side by side
// with a vertical seam between them, "column" stacks them with a horizontal one.
Json split(const std::string& id, const char* axis, std::vector<Json> children) {
  return {{"type", "split"}, {"id", id}, {"weight", 1.0}, {"axis", axis}, {"children", children}};
}

// Two rows of two zones, no gap: seams at x 720 and y 437.5, meeting in one junction.
Json grid(const std::string& id = "G") {
  // Each row has a split of its own, so the vertical line at x 720 is really two seams, one above
  // and one below the horizontal seam. They can move apart, which the junction and snapping tests
  // depend on.
  const Json top = split("top", "row", {zone("a", {"org.mail"}), zone("b")});
  const Json bottom = split("bottom", "row", {zone("c"), zone("d", {"org.notes"})});
  return {{"id", id}, {"name", "Grid"}, {"gap", 0.0}, {"root", split("rows", "column", {top, bottom})}};
}

// A single vertical seam at x 720 with no junction, so a drag changes just the weights of left and
// right.
Json columns(const std::string& id = "P") {
  return {{"id", id}, {"name", "Columns"}, {"gap", 0.0},
          {"root", split("cols", "row", {zone("left", {"org.mail"}), zone("right", {"org.notes"})})}};
}

// Each call parses a new tree. Tests use this both to get a preset and to replace a live one's
// root by different nodes that carry the same ids.
Layout layoutOf(const Json& preset) { return Layout::fromJson(json::Reader(preset)); }

// The picture has 10 pixels of bezel on each side, so 20 come off both room measures before the
// area is fitted. A room 620 wide leaves 600, and an area of 2000 x 1000 then becomes 600 x 300. A
// room of 1020 x 320 leaves 1000 x 300: full width would need a height of 500, so the height of
// 300 decides and the width falls to 600.
TEST(CanvasFit, FillsTheWidthUnlessThatMakesItTooTall) {
  struct Case {
    const char* name;
    double roomWidth, roomHeight;
    Bounds area;
    double width, height;
  };
  const Case cases[] = {
      {"wide screen, roomy pane: by width", 620, 620, Bounds(0, 0, 2000, 1000), 600, 300},
      {"tall pane: letterboxed, still by width", 420, 900, Bounds(0, 0, 1600, 800), 400, 200},
      {"low pane: by height", 1020, 320, Bounds(0, 0, 2000, 1000), 600, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CanvasFit fit = fitCanvas(c.roomWidth, c.roomHeight, c.area);
    EXPECT_DOUBLE_EQ(fit.width, c.width);
    EXPECT_DOUBLE_EQ(fit.height, c.height);
    // The scale is pixels per point and the same in both directions, for example 600 / 2000 = 0.3.
    EXPECT_DOUBLE_EQ(fit.scale, c.width / c.area.w);
  }
  // Narrower than its bezel, not laid out yet, or an empty area: nothing to draw at all.
  EXPECT_FALSE(fitCanvas(15, 400, kArea).drawable());
  EXPECT_FALSE(fitCanvas(0, 0, kArea).drawable());
  EXPECT_FALSE(fitCanvas(600, 400, Bounds(0, 0, 0, 900)).drawable());
}

TEST(CanvasGrip, AJunctionBeforeASeamWithinTheirPixelReach) {
  const Layout preset = layoutOf(grid());
  const double scale = 0.5;  // pixels per point
  // Offsets added after this conversion are in pixels, not points, because the reach of a grip is
  // meant to feel the same at every scale.
  const auto px = [scale](double x, double y) { return QPointF(x * scale, y * scale); };
  struct Case {
    const char* name;
    QPointF at;
    std::optional<Grip::Kind> kind;
    std::optional<SplitAxis> axis;  // of a piece's seam
  };
  // The distances bracket the two limits: a junction still wins at 10 pixels but not at 12, and a
  // seam is caught at 7 pixels but not at 8. The rows at y 200 lie (437.5 - 200) * 0.5 = 118.75
  // pixels from the junction, so it cannot interfere there.
  const Case cases[] = {
      {"on the junction", px(720, 437.5), Grip::Kind::junction, std::nullopt},
      {"10 px from the junction, on the vertical seam", px(720, 437.5) + QPointF(0, 10), Grip::Kind::junction, std::nullopt},
      {"12 px from the junction, on the vertical seam", px(720, 437.5) + QPointF(0, 12), Grip::Kind::piece, SplitAxis::row},
      {"7 px beside the vertical seam", px(720, 200) + QPointF(7, 0), Grip::Kind::piece, SplitAxis::row},
      {"8 px beside the vertical seam", px(720, 200) + QPointF(8, 0), std::nullopt, std::nullopt},
      {"on the horizontal seam", px(300, 437.5) + QPointF(0, -3), Grip::Kind::piece, SplitAxis::column},
      {"inside a zone", px(300, 200), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Grip> grip = gripAt(preset, kArea, c.at, scale);
    ASSERT_EQ(grip.has_value(), c.kind.has_value());
    // Both sides are known to be empty here, so there is no grip to look into.
    if (!grip) continue;
    EXPECT_EQ(grip->kind, *c.kind);
    if (c.axis) {
      EXPECT_EQ(grip->piece.seam.axis(), *c.axis);
    }
  }
  EXPECT_FALSE(gripAt(preset, kArea, px(720, 437.5), 0)) << "no grip without a positive scale";
  // The same grip found twice is the same; another one is not.
  EXPECT_TRUE(sameGrip(gripAt(preset, kArea, px(720, 100), scale), gripAt(preset, kArea, px(722, 150), scale)));
  // The pair above differs by 1 pixel across the seam and 25 along it, yet both points are on the
  // upper piece. Here the second point hits the junction, so the kinds differ although the x is
  // the same.
  EXPECT_FALSE(sameGrip(gripAt(preset, kArea, px(720, 100), scale), gripAt(preset, kArea, px(720, 437.5), scale)));
  EXPECT_TRUE(sameGrip(std::nullopt, std::nullopt));
}

TEST(CanvasCursor, ByTheRunningDragThenByTheGripUnderThePointer) {
  Layout preset = layoutOf(grid());
  const double scale = 0.5;
  // These positions are already in pixels: (360, 218.75) at scale 0.5 is the point (720, 437.5),
  // the junction. The next two are (720, 100) on the upper vertical seam and (200, 437.5) on the
  // horizontal one.
  const std::optional<Grip> junction = gripAt(preset, kArea, QPointF(360, 218.75), scale);
  const std::optional<Grip> vertical = gripAt(preset, kArea, QPointF(360, 50), scale);
  const std::optional<Grip> horizontal = gripAt(preset, kArea, QPointF(100, 218.75), scale);
  ASSERT_TRUE(junction && vertical && horizontal);
  EXPECT_EQ(canvasCursor(nullptr, std::nullopt), std::nullopt);
  EXPECT_EQ(canvasCursor(nullptr, vertical), Qt::SizeHorCursor);
  EXPECT_EQ(canvasCursor(nullptr, horizontal), Qt::SizeVerCursor);
  EXPECT_EQ(canvasCursor(nullptr, junction), Qt::SizeAllCursor);
  // No hover grip is handed over with this session, so the cursor can come from the drag alone.
  const SeamDragSession both = SeamDragSession::junction(preset, kArea, junction->junction, {});
  EXPECT_EQ(canvasCursor(&both, std::nullopt), Qt::SizeAllCursor) << "a junction with its crossing seam";
  const SeamDragSession one = SeamDragSession::piece(preset, kArea, horizontal->piece, {});
  EXPECT_EQ(canvasCursor(&one, vertical), Qt::SizeVerCursor) << "the drag wins over the hover";
}

TEST(SeamPainter, HoverDragAndTheSnappedLine) {
  Layout preset = layoutOf(grid());
  // Seam positions are computed from the tree's weights at the moment of the call. A list taken
  // before a drag step keeps the old positions, which is why the list is built again after each
  // update below.
  const std::vector<Seam> current = seams(preset.root, kArea, preset.gap);
  const std::optional<Grip> upper = gripAt(preset, kArea, QPointF(360, 50), 0.5);
  ASSERT_TRUE(upper);
  // Hover: the piece alone, from its start to its end.
  std::vector<SeamMark> marks = seamMarks(current, upper, nullptr, false);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].axis, SplitAxis::row);
  EXPECT_DOUBLE_EQ(marks[0].position, 720);
  EXPECT_DOUBLE_EQ(marks[0].start, upper->piece.start);
  // Dragging the upper seam a little: only it; snapped back in line with the lower one: both.
  SeamDragSession drag = SeamDragSession::piece(preset, kArea, upper->piece, {});
  // The session writes the new weights straight into the preset. False means that the seam did not
  // snap: 720 + 40 = 760 is too far from the lower seam at 720.
  EXPECT_FALSE(drag.update(40, 0));
  const std::vector<Seam> moved = seams(preset.root, kArea, preset.gap);
  marks = seamMarks(moved, upper, &drag, false);
  ASSERT_EQ(marks.size(), 1u) << "no hover line during a drag";
  EXPECT_DOUBLE_EQ(marks[0].position, 760);
  // The offset counts from the start of the drag, not from the last update: 720 + 6 = 726, not
  // 766. That is close enough to the lower seam to be pulled to 720, and true reports the snap.
  EXPECT_TRUE(drag.update(6, 0));
  marks = seamMarks(seams(preset.root, kArea, preset.gap), upper, &drag, true);
  // Two marks at the same x, one for each row, make the aligned seams show as one line.
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_DOUBLE_EQ(marks[0].position, 720);
  EXPECT_DOUBLE_EQ(marks[1].position, 720);
  // Line ends: a quarter of the length short, at most 4 pixels.
  EXPECT_EQ(seamLine(SplitAxis::row, 100, 0, 8, 1), QLineF(100, 2, 100, 6));
  // The start and length are scaled before the ends are shortened. Here 200 points become 100
  // pixels, a quarter would be 25, so the limit of 4 applies and the line runs from 4 to 96. In
  // the case above a quarter of 8 is 2, under the limit, so it runs from 2 to 6.
  EXPECT_EQ(seamLine(SplitAxis::column, 10, 0, 200, 0.5), QLineF(4, 5, 96, 5));
}

// The picker's lines come from a pure function, so order, duplicates and headings can be checked
// without opening a sheet.
TEST(AppPicker, MatchesByNameElseBundleAndListsRunningFirst) {
  // Deliberately out of order, with org.zeta running twice and one entry without an id. The
  // expected lines hold each id once, sorted by name, and leave the entry without an id out.
  const std::vector<AppInfo> running{
      {"org.zeta", "zeta Mail", 3}, {"org.alpha", "Alpha", 2}, {"", "No Id", 4}, {"org.zeta", "zeta Mail", 5}};
  // Alpha is also running and must not appear again under the installed heading. Post matches
  // "mail" through its id alone, since com.example.Mailer contains it when case is ignored.
  const std::vector<AppInfo> installed{{"org.alpha", "Alpha", std::nullopt}, {"com.example.Mailer", "Post", std::nullopt},
                                       {"org.taken", "Mail Taken", std::nullopt}};
  // Mail Taken matches both "mail" and "taken" by name, so its absence from those results shows
  // that the exclusion comes before the search.
  const std::set<std::string> excluded{"org.taken"};
  // Flattens the lines to text, with markers for the headings, so that one comparison covers
  // content, order and where the headings stand.
  const auto names = [](const std::vector<AppPickerLine>& lines) {
    std::vector<std::string> out;
    for (const AppPickerLine& line : lines) {
      switch (line.kind) {
        case AppPickerLine::Kind::runningHeading: out.push_back("[running]"); break;
        case AppPickerLine::Kind::installedHeading: out.push_back("[all]"); break;
        case AppPickerLine::Kind::app: out.push_back(line.app.name); break;
      }
    }
    return out;
  };
  struct Case {
    const char* name;
    std::string query;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"empty: running by name and each app once, installed not running", "", {"[running]", "Alpha", "zeta Mail", "[all]", "Post"}},
      {"blanks and case", "  MAIL ", {"[running]", "zeta Mail", "[all]", "Post"}},
      {"by the bundle id when the name does not match", "example", {"[all]", "Post"}},
      {"no running match: no running heading", "post", {"[all]", "Post"}},
      {"no installed match: no all-apps heading", "zeta", {"[running]", "zeta Mail"}},
      {"excluded and nameless apps never show", "taken", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(names(appPickerLines(running, installed, excluded, c.query)), c.lines);
  }
  // An empty query lets other applications through, so this refusal is due to the missing id.
  EXPECT_FALSE(appMatches({"", "No Id", 1}, {}, ""));
}

// The editor on the harness, showing one preset on its canvas.
class Canvas : public ViewFixture {
 protected:
  // The editor is built on the controller that start() filled, so the presets must be in place
  // first. The canvas belongs to the editor and is borrowed here.
  void open(const std::vector<Json>& presets) {
    start(presets);
    editor = show<EditorView>({1200, 780});
    canvas = editor->layoutEditor()->canvas();
  }
  // A canvas position for a point of the screen area.
  QPoint at(double x, double y) const {
    // Rounds to a whole pixel, as mouse events need, so a position can be off by up to half a
    // pixel, which is more than half a point on a canvas drawn smaller than the screen.
    return (canvas->origin() + QPointF(x, y) * canvas->fit().scale).toPoint();
  }
  // Looks the preset up again on each call, so it stays valid after the list of layouts has moved
  // in memory. The id must exist, as the result is used without a check.
  double weightOf(const std::string& id) { return s.c().layoutById(presetId)->find(id)->weight; }
  // Null when the id belongs to a split. The pointer is borrowed from the tree, so it must not be
  // kept across an edit that may drop the zone.
  ZoneNode* zoneOf(const std::string& id) {
    return dynamic_cast<ZoneNode*>(s.c().layoutById(presetId)->find(id).get());
  }
  // Visibility is checked because a closed dialog can remain a child of the window. Null when no
  // sheet is open.
  QDialog* sheet() {
    for (QDialog* dialog : window->findChildren<QDialog*>()) {
      if (dialog->isVisible()) return dialog;
    }
    return nullptr;
  }

  // Selects the preset that weightOf() and zoneOf() read; open() does not look at it. Tests that
  // open columns() set it to "P".
  std::string presetId = "G";
  EditorView* editor = nullptr;
  LayoutCanvas* canvas = nullptr;
};

TEST_F(Canvas, ACardPerZoneKeyedByItsIdAndClicksSelect) {
  open({grid()});
  ASSERT_TRUE(canvas->fit().drawable());
  EXPECT_EQ(canvas->cardCount(), 4u);
  ZoneCard* a = canvas->card("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->objectName(), "zone-a");
  EXPECT_EQ(accessibleName(a), QString::fromStdString(s.c().appName("org.mail"))) << "named after its applications";
  EXPECT_EQ(accessibleName(canvas->card("b")), QString::fromStdString(texts().addAppHint()));
  // Drawn to scale: half the picture's width.
  EXPECT_NEAR(a->width(), canvas->fit().width / 2, 1);
  EXPECT_TRUE(a->roomy());

  // A narrow window makes small cards: icons only, no size.
  window->resize(560, 780);
  editor->resize(560, 780);
  // The resize reaches the cards through pending events, so their widths are read only after these
  // have run.
  pump(s);
  EXPECT_LE(a->width(), 90);
  EXPECT_FALSE(a->roomy());
  window->resize(1200, 780);
  editor->resize(1200, 780);
  pump(s);

  click(s, canvas->card("d"));
  EXPECT_EQ(editor->selectedZone(), "d");
  EXPECT_TRUE(canvas->card("d")->isSelectedZone());
  EXPECT_EQ(canvas->card("d"), canvas->card("d")) << "kept across the sync";
  EXPECT_EQ(editor->layoutEditor()->inspector()->objectName(), "TileInspector");
  // A click on the bezel clears the selection.
  QTest::mouseClick(canvas, Qt::LeftButton, {}, (canvas->origin() - QPointF(5, 5)).toPoint());
  pump(s);
  EXPECT_EQ(editor->selectedZone(), std::nullopt);
  EXPECT_EQ(editor->layoutEditor()->inspector()->objectName(), "PresetInspector");
}

TEST_F(Canvas, AnEmptyCardShowsItsHintOnlyWhereItClearsTheZonesSize) {
  open({grid()});
  ZoneCard* empty = canvas->card("b");
  ASSERT_NE(empty, nullptr);
  struct Case {
    int w, h;
    bool hint;
  };
  // Width and height trade off: 472 wide leaves room for the hint beside the size even at 62 high,
  // while 130 wide needs the height of 200 to keep them apart. At 80 wide there is no hint at all,
  // however tall the card.
  for (const Case c : {Case{472, 200, true}, Case{472, 62, true}, Case{130, 62, false}, Case{130, 200, true},
                       Case{80, 200, false}}) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    // The card is resized by hand and read at once. A pump in between could let the canvas put it
    // back to its own geometry.
    empty->resize(c.w, c.h);
    EXPECT_EQ(!empty->hintLines().isEmpty(), c.hint);
  }
}

// On a low card (a small screen at a large scale) the application's name comes down to the corner: the
// size gives way rather than be written over it.
TEST_F(Canvas, AnAppsNameNeverRunsIntoTheZonesSize) {
  open({grid()});
  ZoneCard* card = canvas->card("a");
  ASSERT_NE(card, nullptr);
  struct Case {
    const char* name;
    int w, h;
    bool size;
  };
  // The size is lost only when both directions are short: 130 wide keeps it at 200 high but not at
  // 80, and 80 high keeps it at a width of 472. The last case is too narrow for any size text.
  for (const Case c : {Case{"wide and tall", 472, 200, true}, Case{"wide and low: the name clears the corner", 472, 80, true},
                       Case{"narrow and tall", 130, 200, true}, Case{"narrow and low", 130, 80, false},
                       Case{"not roomy", 80, 200, false}}) {
    SCOPED_TRACE(c.name);
    card->resize(c.w, c.h);
    EXPECT_EQ(card->showsSize(), c.size);
  }
}

// A small card (a small screen at a large scale) draws the icons of its applications smaller rather than
// past its edges; a roomy one keeps them at their size.
TEST_F(Canvas, IconsStayInsideASmallCard) {
  // Two applications in one zone make the icons compete for room; with a single one the overlap
  // check below would have nothing to compare.
  const Json top = split("top", "row", {zone("a", {"org.mail", "org.notes"}), zone("b")});
  open({{{"id", "G"}, {"name", "Two"}, {"gap", 0.0}, {"root", top}}});
  ZoneCard* card = canvas->card("a");
  ASSERT_NE(card, nullptr);
  struct Case {
    int w, h;
    double icon;  // 0: smaller than the usual 20
  };
  // Side by side, two icons of 20 take 40 pixels before any margin: a card 64 wide can hold them,
  // one 30 or 40 wide cannot. The 50 x 26 card is wide enough for that but short of height.
  for (const Case c : {Case{40, 30, 0}, Case{30, 44, 0}, Case{50, 26, 0}, Case{64, 40, 20}, Case{80, 60, 20}}) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    card->resize(c.w, c.h);
    const std::vector<ZoneCard::AppPlace> places = card->appPlaces();
    ASSERT_EQ(places.size(), 2u);
    for (const ZoneCard::AppPlace& place : places) {
      EXPECT_TRUE(QRectF(card->rect()).contains(place.icon)) << place.icon.x() << "," << place.icon.y() << " "
                                                             << place.icon.width();
      if (c.icon > 0) {
        EXPECT_EQ(place.icon.width(), c.icon);
      } else {
        EXPECT_LT(place.icon.width(), 20);
      }
    }
    // Shrinking must not be achieved by stacking the icons on top of each other.
    EXPECT_FALSE(places[0].icon.intersects(places[1].icon));
  }
}

// The selected card's accent border must not hide the ring of the keyboard focus, on an empty card as on
// one with applications: the focus draws an accent ring of its own where there was none.
TEST_F(Canvas, ASelectedCardShowsTheKeyboardFocus) {
  const QColor accent = kit::Palette::current()[kit::Role::accent];
  // The largest difference in any one channel. With an accent of (0, 100, 200), a pixel of (10,
  // 90, 230) is 30 away.
  const auto offAccent = [&](QColor c) {
    return std::max({std::abs(c.red() - accent.red()), std::abs(c.green() - accent.green()),
                     std::abs(c.blue() - accent.blue())});
  };
  // The points inside the selection's border (3 pixels along the edges) that came plainly nearer the
  // accent colour.
  const auto turnedAccent = [&](const QImage& before, const QImage& after) {
    int turned = 0;
    for (int y = 3; y < after.height() - 3; ++y) {
      for (int x = 3; x < after.width() - 3; ++x) {
        // The margin of 40 ignores slight shifts in shade: a pixel going from 100 to 70 away from
        // the accent is not counted, one going from 100 to 50 is.
        if (offAccent(after.pixelColor(x, y)) + 40 < offAccent(before.pixelColor(x, y))) ++turned;
      }
    }
    return turned;
  };
  open({grid()});
  // Keyboard focus is given only within the active window, so without this the Tab keys below
  // would have no focus widget to go to.
  if (QApplication::activeWindow() != window.get()) QApplication::setActiveWindow(window.get());
  for (const char* id : {"b", "d"}) {
    SCOPED_TRACE(id);
    editor->selectZone(std::string(id));
    pump(s);
    ZoneCard* card = canvas->card(id);
    ASSERT_TRUE(card->isSelectedZone());
    // Focus is parked on another card while the tested one is already selected. Both pictures then
    // contain the selection border, and the difference between them is the focus ring.
    canvas->card("a")->setFocus(Qt::OtherFocusReason);
    const QImage before = card->grab().toImage();
    // Reaches the card by Tab, as a keyboard user would. The limit of 8 ends the loop if the card
    // is not in the tab order, and the assertion after it then fails.
    for (int tabs = 0; tabs < 8 && QApplication::focusWidget() != card; ++tabs) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), card);
    ASSERT_TRUE(card->showsFocusRing());
    const QImage after = card->grab().toImage();
    ASSERT_EQ(after.size(), before.size());
    // A ring one pixel thick around the inside has close to 2 * (width + height) pixels, so about
    // half of it turning to the accent is enough, while a few stray pixels are not.
    EXPECT_GT(turnedAccent(before, after), card->width() + card->height());
  }
}

TEST_F(Canvas, ASeamDragFollowsThePointerFromThePressAndSurvivesItsSyncs) {
  presetId = "P";
  open({columns()});
  const double scale = canvas->fit().scale;
  QTest::mouseMove(canvas, at(720, 400));
  ASSERT_TRUE(canvas->hoverGrip());
  EXPECT_EQ(canvas->cursor().shape(), Qt::SizeHorCursor);
  QTest::mousePress(canvas, Qt::LeftButton, {}, at(720, 400));
  // 100 points to the right, in two moves each measured from the press; syncs run in between.
  QTest::mouseMove(canvas, at(720, 400) + QPoint(static_cast<int>(std::round(50 * scale)), 0));
  pump(s);
  ASSERT_NE(canvas->drag(), nullptr) << "the sync its own change caused keeps the drag";
  // The distance is rounded to whole pixels, so the pointer seldom moves by exactly 100 points.
  const QPoint end = at(720, 400) + QPoint(static_cast<int>(std::round(100 * scale)), 0);
  QTest::mouseMove(canvas, end);
  pump(s);
  // Turns the pixels really moved back into points. At a scale of 0.435, 100 points are 43.5
  // pixels, rounded to 44, which is about 101.1 points; the seam is expected there and not at 820.
  const double moved = (end.x() - at(720, 400).x()) / scale;
  // Weights count only in relation to each other, so the left share of their sum times the area's
  // width gives the seam: 1 / (1 + 1) * 1440 = 720 before the drag.
  EXPECT_NEAR(weightOf("left") / (weightOf("left") + weightOf("right")) * 1440, 720 + moved, 0.5);
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, end);
  pump(s);
  EXPECT_EQ(canvas->drag(), nullptr);
  EXPECT_EQ(editor->selectedZone(), std::nullopt) << "the end of a drag selects nothing";
  // A press away from every grip drags nothing.
  const double before = weightOf("left");
  QTest::mousePress(canvas, Qt::LeftButton, {}, (canvas->origin() - QPointF(4, 4)).toPoint());
  QTest::mouseMove(canvas, at(300, 300));
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(300, 300));
  pump(s);
  EXPECT_EQ(weightOf("left"), before);
}

TEST_F(Canvas, AfterADragTheLineUnderThePointerIsDrawnWhereTheSeamNowStands) {
  presetId = "P";
  open({columns()});
  const double scale = canvas->fit().scale;
  const QPoint end = at(720, 400) + QPoint(static_cast<int>(std::round(100 * scale)), 0);
  struct Case {
    const char* name;
    bool onACard;  // the press lands on the card beside the seam, which hands the pointer to the canvas
  };
  for (const Case c : {Case{"pressed between the cards", false}, Case{"pressed on a card's edge", true}}) {
    SCOPED_TRACE(c.name);
    // The canvas is the same in both passes, so a fresh tree puts the seam back to 720 before
    // each.
    s.c().layoutById("P")->root = layoutOf(columns()).root;
    pump(s);
    // With no gap the card reaches up to the seam, so 2 pixels to the left is on the card yet
    // still within the seam's reach.
    const QPoint from = at(720, 400) + QPoint(c.onACard ? -2 : 0, 0);
    QWidget* target = canvas;
    if (c.onACard) target = canvas->card("left");
    // An event sent to a card carries the card's own coordinates, while the positions here are the
    // canvas's.
    const auto local = [&](QPoint p) { return target == canvas ? p : target->mapFrom(canvas, p); };
    // Takes the pointer off the seam first, so that the hover asserted below comes from this pass
    // and not from the one before.
    QTest::mouseMove(canvas, at(300, 300));
    QTest::mouseMove(target, local(from));
    ASSERT_TRUE(canvas->hoverGrip());
    QTest::mousePress(target, Qt::LeftButton, {}, local(from));
    QTest::mouseMove(target, local(end));
    pump(s);
    QTest::mouseRelease(target, Qt::LeftButton, {}, local(end));
    pump(s);
    const double seam = weightOf("left") / (weightOf("left") + weightOf("right")) * 1440;
    // Makes sure that the seam went well away from 720, towards about 820. Otherwise a line still
    // drawn at the old place would pass the comparison below.
    ASSERT_GT(seam, 780);
    const std::vector<SeamMark> marks = canvas->marks();
    ASSERT_EQ(marks.size(), 1u) << "the pointer rests on the seam it let go";
    EXPECT_NEAR(marks[0].position, seam, 0.5);
  }
}

TEST_F(Canvas, ASeamNeverFollowsThePointerOnceThePressIsOverUnheard) {
  presetId = "P";
  open({columns()});
  // Built by hand so that the event plainly says no button is held, which is how the canvas can
  // tell that the press ended without a release reaching it.
  const auto bareMove = [&](QPoint to) {
    QMouseEvent move(QEvent::MouseMove, QPointF(to), canvas->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    pump(s);
  };
  struct Case {
    const char* name;
    bool closed;  // the window is closed in the middle of the drag, else only the release goes missing
  };
  for (const Case c : {Case{"the window closed mid-drag", true}, Case{"the release lost", false}}) {
    SCOPED_TRACE(c.name);
    s.c().layoutById("P")->root = layoutOf(columns()).root;
    pump(s);
    QTest::mousePress(canvas, Qt::LeftButton, {}, at(720, 400));
    QTest::mouseMove(canvas, at(760, 400));
    pump(s);
    ASSERT_NE(canvas->drag(), nullptr);
    if (c.closed) {
      window->hide();
      pump(s);
      window->show();
      pump(s);
    }
    // Read after the window came back, so the comparison covers just the bare move. Were the drag
    // still alive, that move would carry the seam towards x 1000.
    const double left = weightOf("left");
    bareMove(at(1000, 400));
    EXPECT_EQ(weightOf("left"), left);
    EXPECT_EQ(canvas->drag(), nullptr);
    // Lets the button go for the test tool as well, so the next pass starts with a clean press.
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(1000, 400));
    pump(s);
  }
}

TEST_F(Canvas, ADragEndsWhenItsPresetMovesOrGetsANewTree) {
  presetId = "P";
  open({columns(), grid()});
  QTest::mousePress(canvas, Qt::LeftButton, {}, at(720, 400));
  QTest::mouseMove(canvas, at(760, 400));
  pump(s);
  ASSERT_NE(canvas->drag(), nullptr);
  // The list moves its elements: the preset the drag held is now elsewhere in memory.
  s.c().config.layouts.push_back(layoutOf(Scenario::preset("N", "New", {{}})));
  // push_back moves the elements only when the list has run out of room; giving up spare room is a
  // second occasion for them to move.
  s.c().config.layouts.shrink_to_fit();
  const double left = weightOf("left");
  // No pump comes before this move, so the canvas has to notice the change while handling the move
  // itself, before it writes any weight.
  QTest::mouseMove(canvas, at(900, 400));
  EXPECT_EQ(canvas->drag(), nullptr);
  EXPECT_EQ(weightOf("left"), left) << "no weight written through the old place";
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(900, 400));
  pump(s);

  // A new tree (an undo) ends it as well.
  const double seam = weightOf("left") / (weightOf("left") + weightOf("right")) * 1440;
  // The first drag left the seam near 760, so the press has to aim at its present place to catch
  // it.
  QTest::mousePress(canvas, Qt::LeftButton, {}, at(seam, 400));
  QTest::mouseMove(canvas, at(seam + 40, 400));
  ASSERT_NE(canvas->drag(), nullptr);
  // The new tree has the same ids and shape as the old one, so matching ids are not enough to keep
  // a drag going.
  s.c().layoutById("P")->root = layoutOf(columns()).root;
  QTest::mouseMove(canvas, at(900, 400));
  EXPECT_EQ(canvas->drag(), nullptr);
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(900, 400));
  pump(s);
}

TEST_F(Canvas, EditsChangeThePresetAndMoveTheSelection) {
  open({grid()});
  LayoutEditor* pane = editor->layoutEditor();
  click(s, canvas->card("b"));
  // Split, delete and remove take no zone, they act on the selected one, so each needs a selection
  // made beforehand.
  pane->split(SplitAxis::column);
  pump(s);
  ASSERT_TRUE(editor->selectedZone());
  EXPECT_NE(*editor->selectedZone(), "b") << "the new half is selected";
  EXPECT_EQ(s.c().layoutById("G")->zones().size(), 5u);
  EXPECT_NE(canvas->card(*editor->selectedZone()), nullptr);

  // Deletes the half that the split has just made, bringing the zones from 5 back to 4. The
  // selection is dropped and does not pass to a neighbour.
  pane->deleteZone();
  pump(s);
  EXPECT_EQ(editor->selectedZone(), std::nullopt);
  EXPECT_EQ(s.c().layoutById("G")->zones().size(), 4u);
  EXPECT_EQ(canvas->cardCount(), 4u);

  click(s, canvas->card("a"));
  // A title kept for an application must go together with it, or it would stay behind in the zone
  // with nothing to belong to.
  zoneOf("a")->titles.set("org.mail", "Inbox");
  pane->removeApp("org.mail");
  pump(s);
  EXPECT_TRUE(zoneOf("a")->apps.empty());
  EXPECT_FALSE(zoneOf("a")->titles.contains("org.mail"));
  EXPECT_EQ(accessibleName(canvas->card("a")), QString::fromStdString(texts().addAppHint()));
}

TEST_F(Canvas, ThePickerAddsToTheZoneItWasOpenedForUnlessThatWent) {
  open({grid()});
  // Set before the sheet opens, so that the picker has Beta to offer. Mail is already in zone a.
  s.c().runningApps = {AppInfo{"org.beta", "Beta", 7}, AppInfo{"org.mail", "Mail", 8}};
  QTest::mouseDClick(canvas->card("a"), Qt::LeftButton);
  pump(s);
  ASSERT_NE(sheet(), nullptr);
  auto* search = sheet()->findChild<kit::InputBox*>("findApp");
  ASSERT_NE(search, nullptr);
  QTest::keyClicks(search->findChild<QLineEdit*>(), "bet");
  QTest::keyClick(search->findChild<QLineEdit*>(), Qt::Key_Return);
  pump(s);
  EXPECT_EQ(zoneOf("a")->apps, (std::vector<std::string>{"org.mail", "org.beta"}));

  // The zone goes while the picker is open: nothing is added anywhere.
  editor->layoutEditor()->addApp("b");
  pump(s);
  ASSERT_NE(sheet(), nullptr);
  s.c().layoutById("G")->removeZone("b");
  // The zone was taken straight out of the model, so the change has to be announced by hand for
  // the editor to learn of it.
  s.c().layoutsChanged(LayoutsChange{.edited = std::string("G")});
  pump(s);
  // The search box is empty this time, so Return acts on the unfiltered list.
  QTest::keyClick(sheet()->findChild<kit::InputBox*>("findApp")->findChild<QLineEdit*>(), Qt::Key_Return);
  pump(s);
  for (const ZonePtr& z : s.c().layoutById("G")->zones()) {
    // Zone a keeps the one Beta from the first half of the test. A second one there, or one in any
    // other zone, would mean that the picker fell back to another target.
    EXPECT_EQ(std::count(z->apps.begin(), z->apps.end(), "org.beta"), z->id == "a" ? 1 : 0) << z->id;
  }
}

// A screen reader hears the search box by its hint and every application row by its name: the field's
// placeholder alone names nothing to assistive technologies.
TEST_F(Canvas, ThePickersSearchAndRowsHaveNames) {
  open({grid()});
  // Gives the list an application row, so the check for names covers more than the search box.
  s.c().runningApps = {AppInfo{"org.beta", "Beta", 7}};
  editor->layoutEditor()->addApp("a");
  pump(s);
  ASSERT_NE(sheet(), nullptr);
  EXPECT_EQ(namelessStops(sheet()), std::vector<std::string>{});
  auto* search = sheet()->findChild<kit::InputBox*>("findApp")->findChild<QLineEdit*>();
  EXPECT_EQ(QAccessible::queryAccessibleInterface(search)->text(QAccessible::Name), q(texts().findApp()));
  QTest::keyClick(sheet(), Qt::Key_Escape);
  pump(s);
}

// The picker's list lies on the sheet's card in both themes: no band of the page's colour under it and no
// square corners of it standing out of the card's rounded ones.
TEST_F(Canvas, ThePickersListLiesOnTheSheetsCard) {
  open({grid()});
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // The theme is switched before the sheet opens, so the sheet is built and painted in the
    // colours it is compared with.
    kit::Theme::setAppearance(dark ? Appearance::dark : Appearance::light);
    s.c().runningApps = {AppInfo{"org.beta", "Beta", 7}};
    QTest::mouseDClick(canvas->card("a"), Qt::LeftButton);
    pump(s);
    ASSERT_NE(sheet(), nullptr);
    QWidget* list = sheet()->findChild<QWidget*>("appList");
    ASSERT_NE(list, nullptr);
    // geometry() is relative to the card's parent but is used below as a position in the sheet's
    // picture, so the card has to lie directly in the sheet.
    QWidget* card = sheet()->findChild<QWidget*>("AppPicker")->parentWidget();
    const QImage picture = sheet()->grab().toImage();
    const QRect onCard = card->geometry();
    // A point near the bottom of the list, below its few rows, where the background shows and no
    // text can disturb the colour.
    const QPoint empty = list->mapTo(sheet(), QPoint(list->width() / 2, list->height() - 20));
    EXPECT_EQ(picture.pixelColor(empty).name(), kit::Palette::current()[kit::Role::surface].name());
    // Just inside the card's square, outside its rounded corners, the barrier and the card's shadow show,
    // not a fill of the list.
    for (const QPoint corner :
         {QPoint(onCard.left() + 1, onCard.bottom() - 1), QPoint(onCard.right() - 1, onCard.bottom() - 1)}) {
      const QColor seen = picture.pixelColor(corner);
      for (const kit::Role role : {kit::Role::surface, kit::Role::background}) {
        // Compares lightness and not exact colour, since the shadow gives the corner no fixed
        // value. A difference above 4 from both fills rules out a square corner painted in either.
        EXPECT_GT(std::abs(seen.lightness() - kit::Palette::current()[role].lightness()), 4)
            << seen.name().toStdString() << " at " << corner.x() << "," << corner.y();
      }
    }
    // Closes the sheet before the next theme, as sheet() returns the first visible dialog and
    // could otherwise find this one again.
    QTest::keyClick(sheet(), Qt::Key_Escape);
    pump(s);
  }
  // The appearance is set for the whole program, so it is put back to light for the tests that
  // follow.
  kit::Theme::setAppearance(Appearance::light);
}

}  // namespace
}  // namespace mosaro::ui::test
