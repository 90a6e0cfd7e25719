// Where the main window goes in each mode, and what a press in its top strip does: pure tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Shell/WindowGeometry.h"
#include "Shell/WindowInterface.h"

namespace mosaro::shell::window {
namespace {

// A screen in bottom-left points: its frame, and the visible frame left by its bars.
Screen screen(Rect frame, Rect visible) {
  // The uuid stays at its default here, which counts as having none: placeOf gives no place for
  // such a screen, so tests that follow a display have to set one themselves.
  Screen s;
  s.frame = frame;
  s.visibleFrame = visible;
  return s;
}

// The main screen with a 25-point bar at its top edge, where the tray sits.
const Screen kTopBar = screen(Rect::make(0, 0, 1440, 900), Rect::make(0, 0, 1440, 875));
// A second screen to the right, with its own 30-point bar at the top.
const Screen kRight = screen(Rect::make(1440, 0, 1920, 1080), Rect::make(1440, 0, 1920, 1050));
// The main screen with a 30-point bar at its bottom edge.
const Screen kBottomBar = screen(Rect::make(0, 0, 1440, 900), Rect::make(0, 30, 1440, 870));
// The main screen with a 40-point side panel at its left edge.
const Screen kSidePanel = screen(Rect::make(0, 0, 1440, 900), Rect::make(40, 0, 1400, 900));

// One row for panelFrame: the screens attached, the tray icon's frame, the pointer and the height
// asked for. All rectangles count from the bottom left, so a panel under an icon has the smaller
// y.
struct PanelCase {
  const char* name;
  std::vector<Screen> screens;
  std::optional<Rect> tray;
  // Decides the screen when there is no tray or the tray lies on no screen; the other rows leave
  // it at the origin.
  Point pointer;
  // The height asked for, which the expected frame may cut down when the visible frame or the room
  // under the icon is smaller.
  double height;
  Rect expected;
};

// The order of choice is: below the icon, above it, beside it, and last whatever fits in the
// visible frame. The panel stays 360 points wide throughout, while its height may give way.
TEST(PanelFrame, HangsUnderTheIconAndStaysInsideTheVisibleFrame) {
  // In the first row the icon's middle is 1000 + 12 = 1012, so x is 1012 - 180 = 832, and y is 875
  // - 6 - 520 = 349 with a gap of 6 points. At the right edge the 8-point margin wins: 1440 - 8 -
  // 360 = 1072. Above a bottom icon y is 3 + 24 + 6 = 33. Beside an icon the panel is level with
  // its middle: 540 - 670 / 2 = 205.
  const std::vector<PanelCase> cases = {
      {"under an icon along the top edge", {kTopBar}, Rect::make(1000, 875, 24, 25), {}, 520,
       Rect::make(832, 349, 360, 520)},
      {"icon 100 points from the left edge: 8 points in", {kTopBar}, Rect::make(88, 875, 24, 25), {}, 520,
       Rect::make(8, 349, 360, 520)},
      {"icon at the right edge: ends 8 points before it", {kTopBar}, Rect::make(1416, 875, 24, 25), {}, 520,
       Rect::make(1072, 349, 360, 520)},
      {"tray at the bottom: above the icon", {kBottomBar}, Rect::make(1400, 3, 24, 24), {}, 520,
       Rect::make(1072, 33, 360, 520)},
      {"low on a side panel: above the icon, beside the panel", {kSidePanel}, Rect::make(8, 300, 24, 24), {}, 520,
       Rect::make(48, 330, 360, 520)},
      {"high on a side panel: under the icon", {kSidePanel}, Rect::make(8, 800, 24, 24), {}, 520,
       Rect::make(48, 274, 360, 520)},
      {"fits neither way: inside the visible frame", {kSidePanel}, Rect::make(8, 400, 24, 24), {}, 760,
       Rect::make(48, 0, 360, 760)},
      {"taller than the visible frame, tray at the bottom: as tall as that frame",
       {screen(Rect::make(0, 0, 800, 600), Rect::make(0, 30, 800, 500))}, Rect::make(700, 10, 24, 20), {}, 760,
       Rect::make(432, 30, 360, 500)},
      {"taller than the visible frame under a top bar: as tall as that frame",
       {screen(Rect::make(0, 0, 640, 480), Rect::make(0, 0, 640, 460))}, Rect::make(617, 462, 22, 18), {}, 474,
       Rect::make(272, 0, 360, 460)},
      {"fits neither way over an icon inside the visible frame: shortened under it",
       {screen(Rect::make(0, 0, 640, 480), Rect::make(0, 0, 640, 480))}, Rect::make(617, 462, 22, 18), {}, 474,
       Rect::make(272, 0, 360, 456)},
      {"too little room above or below the icon: beside it, the visible frame's height",
       {screen(Rect::make(0, 0, 800, 300), Rect::make(0, 0, 800, 300))}, Rect::make(700, 140, 24, 20), {}, 760,
       Rect::make(334, 0, 360, 300)},
      {"no room beside the icon either: the visible frame's height",
       {screen(Rect::make(0, 0, 600, 300), Rect::make(0, 0, 600, 300))}, Rect::make(288, 140, 24, 20), {}, 760,
       Rect::make(120, 0, 360, 300)},
      {"tray mid-way down the left edge, no bar kept free: right of the icon, level with it, whole",
       {screen(Rect::make(0, 0, 1920, 1080), Rect::make(0, 0, 1920, 1080))}, Rect::make(1, 529, 30, 22), {}, 670,
       Rect::make(37, 205, 360, 670)},
      {"tray standing free mid-screen: beside the icon on the side with more room",
       {screen(Rect::make(0, 0, 1920, 1080), Rect::make(0, 0, 1920, 1080))}, Rect::make(900, 528, 24, 24), {}, 670,
       Rect::make(930, 205, 360, 670)},
      {"tray standing free right of the middle: left of the icon",
       {screen(Rect::make(0, 0, 1920, 1080), Rect::make(0, 0, 1920, 1080))}, Rect::make(1200, 528, 24, 24), {}, 670,
       Rect::make(834, 205, 360, 670)},
      {"on the second screen", {kTopBar, kRight}, Rect::make(3300, 1050, 24, 30), {}, 400,
       Rect::make(2992, 644, 360, 400)},
      {"no tray: centred on the pointer's screen", {kTopBar, kRight}, std::nullopt, {2000, 500}, 520,
       Rect::make(2220, 265, 360, 520)},
      {"a tray on no screen: centred", {kTopBar}, Rect::make(5000, 5000, 24, 24), {100, 100}, 520,
       Rect::make(540, 177.5, 360, 520)},
  };
  for (const PanelCase& c : cases) {
    EXPECT_EQ(panelFrame(c.screens, c.tray, c.pointer, c.height), c.expected) << c.name;
  }
}

// The wanted size is first cut to the visible frame less 40 points each way, then centred, so a
// small screen keeps 20 points free on each side.
TEST(CenteredFrame, CentresOnTheVisibleFrameUnderThePointerWithinItsMargin) {
  // Starts where the main screen ends, at x 1440, so a pointer at x 1500 picks it and not the main
  // one.
  const Screen small = screen(Rect::make(1440, 0, 500, 400), Rect::make(1440, 0, 500, 400));
  struct Case {
    const char* name;
    std::vector<Screen> screens;
    Point pointer;
    Size wanted;
    Rect expected;
  };
  // On the main screen y is (875 - 520) / 2 = 177.5, measured in the visible frame and not in the
  // full 900 points. On the small screen the size becomes 500 - 40 = 460 by 400 - 40 = 360. A
  // 30-point screen would give a negative size, which is held at 0, leaving an empty frame at its
  // middle, 15, 15. With no screens the wanted size comes back at the origin.
  const std::vector<Case> cases = {
      {"fits", {kTopBar}, {10, 10}, {720, 520}, Rect::make(360, 177.5, 720, 520)},
      {"small screen: 40 points less each way", {kTopBar, small}, {1500, 10}, {720, 520}, Rect::make(1460, 20, 460, 360)},
      {"pointer on no screen: the main screen", {kTopBar, small}, {-500, -500}, {720, 520}, Rect::make(360, 177.5, 720, 520)},
      {"no screens at all", {}, {0, 0}, {720, 520}, Rect::make(0, 0, 720, 520)},
      {"a screen smaller than the margin: nothing left", {screen(Rect::make(0, 0, 30, 30), Rect::make(0, 0, 30, 30))},
       {5, 5}, {720, 520}, Rect::make(15, 15, 0, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(centeredFrame(c.screens, c.pointer, c.wanted), c.expected) << c.name;
}

// A stored frame is text from an earlier run, so it has to pass as text, as a size and as a place
// on a present screen. A frame that passes may still be moved or shrunk; one that fails is dropped
// whole for the default.
TEST(EditorFrame, KeepsAStoredFrameOnAScreenElseTheCentredDefault) {
  // The default of 1200 by 780 centred in the visible frame of the main screen: (1440 - 1200) / 2
  // = 120 and (875 - 780) / 2 = 47.5.
  const Rect centred = Rect::make(120, 47.5, 1200, 780);
  struct Case {
    const char* name;
    std::vector<Screen> screens;
    std::optional<std::string> stored;
    Rect expected;
  };
  // Exactly half the width on a screen is not enough: from x 940, 500 of 1000 points lie before
  // 1440. A width of 4000 is over twice 1440 and is refused, while 1600 is merely shrunk. The
  // pulled-back row ends at the second screen's edges: 3360 - 1000 = 2360 and 1050 - 700 = 350.
  const std::vector<Case> cases = {
      {"nothing stored", {kTopBar}, std::nullopt, centred},
      {"kept where it was", {kTopBar}, "{{100, 50}, {1000, 700}}", Rect::make(100, 50, 1000, 700)},
      {"too narrow", {kTopBar}, "{{100, 50}, {800, 600}}", centred},
      {"too low", {kTopBar}, "{{100, 50}, {900, 500}}", centred},
      {"overlaps by half its width only", {kTopBar}, "{{940, 100}, {1000, 700}}", centred},
      {"larger than the visible frame: shrunk and moved in", {kTopBar}, "{{0, -50}, {1600, 1000}}",
       Rect::make(0, 0, 1440, 875)},
      {"more than twice as wide as every screen", {kTopBar}, "{{0, 0}, {4000, 800}}", centred},
      {"beside the screen, not on it", {kTopBar}, "{{100, 2000}, {1000, 700}}", centred},
      {"on a screen that is gone", {kTopBar}, "{{2000, 100}, {1000, 700}}", centred},
      {"on the second screen", {kTopBar, kRight}, "{{2000, 100}, {1000, 700}}", Rect::make(2000, 100, 1000, 700)},
      {"pulled back inside the second screen", {kTopBar, kRight}, "{{2500, 600}, {1000, 700}}",
       Rect::make(2360, 350, 1000, 700)},
      {"negative size", {kTopBar}, "{{100, 50}, {-1000, 700}}", centred},
      {"absurd numbers", {kTopBar}, "{{-1e300, 0}, {1e300, 800}}", centred},
      {"not a number", {kTopBar}, "{{nan, 0}, {1000, 700}}", centred},
      {"infinite", {kTopBar}, "{{inf, 0}, {1000, 700}}", centred},
      {"unreadable", {kTopBar}, "the middle of the screen", centred},
      {"missing a number", {kTopBar}, "{{100, 50}, {1000}}", centred},
      {"text after it", {kTopBar}, "{{100, 50}, {1000, 700}} and more", centred},
      {"empty", {kTopBar}, "", centred},
  };
  // The pointer at 10, 10 is on the main screen, so a refused frame falls back to the default
  // there, even in the rows with a second screen.
  for (const Case& c : cases) EXPECT_EQ(editorFrame(c.screens, c.stored, {10, 10}), c.expected) << c.name;
}

// Places count from the main screen's corner: when the main screen changes, a stored frame follows the
// display it lay on by as far as that screen's frame moved.
TEST(EditorFrame, FollowsTheDisplayItWasStoredOn) {
  // Gives a copy of a screen a uuid and a new corner, keeping its bars where they were relative to
  // its frame.
  const auto with = [](Screen s, const std::string& uuid, double x, double y) {
    s.uuid = uuid;
    // The visible frame moves first, because the distance is taken from the frame's old origin;
    // once that is overwritten the distance would be 0 and the bar would end up in the wrong
    // place.
    s.visibleFrame.origin.x += x - s.frame.origin.x;
    s.visibleFrame.origin.y += y - s.frame.origin.y;
    s.frame.origin = {x, y};
    return s;
  };
  const Screen main = with(kTopBar, "T", 0, 0);
  const Screen right = with(kRight, "R", 1440, 0);
  const Rect centred = Rect::make(120, 47.5, 1200, 780);
  const std::string onRight = "{{2000, 100}, {1000, 700}}";
  // The display's uuid and the frame it had at the time of storing; the shift is its present
  // origin less this one. placeOf has to give the same value below for a window from x 1000 to
  // 2000, since 560 of its points lie on the right screen and 440 on the main one.
  const ScreenPlace storedOnRight{"R", right.frame};
  struct Case {
    const char* name;
    std::vector<Screen> screens;
    std::string stored;
    std::optional<ScreenPlace> storedOn;
    Rect expected;
  };
  // With the right screen now at the corner, the shift is 0 - 1440, so x goes from 2000 to 560.
  // With a new screen on the left, display T went from 0 to 1440, so x goes from 100 to 1540. When
  // the display is gone there is nothing to shift by, and the frame at 2000 lies outside the 1440
  // points left.
  const std::vector<Case> cases = {
      {"nothing changed", {main, right}, onRight, storedOnRight, Rect::make(2000, 100, 1000, 700)},
      {"the main screen went: the other one is the corner", {with(kRight, "R", 0, 0)}, onRight, storedOnRight,
       Rect::make(560, 100, 1000, 700)},
      {"a screen came first, left of both", {with(kTopBar, "N", 0, 0), with(kTopBar, "T", 1440, 0), with(kRight, "R", 2880, 0)},
       "{{100, 50}, {1000, 700}}", ScreenPlace{"T", main.frame}, Rect::make(1540, 50, 1000, 700)},
      {"its display is gone: on no screen, the default", {main}, onRight, storedOnRight, centred},
      {"stored before screens were kept with it", {main, right}, onRight, std::nullopt, Rect::make(2000, 100, 1000, 700)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editorFrame(c.screens, c.stored, {10, 10}, c.storedOn), c.expected) << c.name;
  }

  // The screen holding most of the frame, stored as two texts that read back; nothing else reads.
  EXPECT_EQ(placeOf({main, right}, Rect::make(1000, 100, 1000, 700)), storedOnRight);
  EXPECT_EQ(placeOf({main, right}, Rect::make(5000, 100, 1000, 700)), std::nullopt) << "on no screen";
  // Without a uuid the display could not be found again later, so no place is given although the
  // frame lies wholly on it.
  EXPECT_EQ(placeOf({kTopBar}, Rect::make(100, 100, 1000, 700)), std::nullopt) << "a screen without a uuid";
  EXPECT_EQ(parsePlaceTexts(placeTexts(storedOnRight)), storedOnRight);
  // In turn: no texts, the frame missing, an empty uuid, a frame that does not read, one text too
  // many, and a number out of range.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {}, {"R"}, {"", "{{0, 0}, {1, 1}}"}, {"R", "left"}, {"R", "{{0, 0}, {1, 1}}", "more"}, {"R", "{{1e300, 0}, {1, 1}}"}}) {
    // These rows have no name, so the list itself is printed on failure.
    EXPECT_EQ(parsePlaceTexts(bad), std::nullopt) << ::testing::PrintToString(bad);
  }
}

// The text form is what editorFrame reads back, so writing has to keep fractions and reading has
// to take the whole text or nothing.
TEST(RectText, WritesTheShortFormAndReadsItBack) {
  EXPECT_EQ(rectText(Rect::make(10.5, -20, 1200, 780)), "{{10.5, -20}, {1200, 780}}");
  // Negative zero is written as plain 0, so no "-0" gets into the stored text.
  EXPECT_EQ(rectText(Rect::make(-0.0, 0, 1, 2)), "{{0, 0}, {1, 2}}");
  // The second rectangle has values such as 1e-7 and 1234.5678, which a fixed small number of
  // decimals would lose.
  for (const Rect r : {Rect::make(10.5, -20, 1200, 780), Rect::make(0.1, 1e-7, 1234.5678, 3)}) {
    EXPECT_EQ(parseRectText(rectText(r)), r);
  }
  // Blanks around the text and missing blanks after the commas are accepted; the nested braces are
  // required, and one brace too many is refused.
  EXPECT_EQ(parseRectText(" {{1,2},{3,4}} "), Rect::make(1, 2, 3, 4));
  EXPECT_EQ(parseRectText("{1, 2, 3, 4}"), std::nullopt);
  EXPECT_EQ(parseRectText("{{1, 2}, {3, 4}}}"), std::nullopt);
}

// The height asked for is first held to 200 to 760 and then compared with the current one. An
// empty result means the panel keeps its height.
TEST(PanelHeight, IsClampedAndIgnoresChangesOfHalfAPointOrLess) {
  struct Case {
    const char* name;
    double current, asked;
    std::optional<double> expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 520.5 differs by exactly 0.5 and is ignored, 520.6 is taken. Asking for 900 at 760 clamps to
  // 760, a difference of 0, hence no change. Infinity clamps like any large number, but NaN has no
  // place in the range and is ignored.
  const std::vector<Case> cases = {
      {"too low", 520, 150, 200},
      {"too high", 520, 900, 760},
      {"within half a point", 520, 520.5, std::nullopt},
      {"just over half a point", 520, 520.6, 520.6},
      {"clamped to what it is", 760, 900, std::nullopt},
      {"not a number", 520, nan, std::nullopt},
      {"infinite", 520, inf, 760},
  };
  for (const Case& c : cases) EXPECT_EQ(nextPanelHeight(c.current, c.asked), c.expected) << c.name;
}

TEST(WindowMode, NumbersOutsideZeroToThreeMeanHidden) {
  EXPECT_EQ(modeOf(1), Mode::panel);
  EXPECT_EQ(modeOf(2), Mode::editor);
  EXPECT_EQ(modeOf(3), Mode::dialog);
  // 0 is the number of hidden itself; the others, down to the smallest int, must end there too and
  // not become a Mode without a name.
  for (int n : {0, -1, 4, 7, std::numeric_limits<int>::min()}) EXPECT_EQ(modeOf(n), Mode::hidden) << n;
}

// Where the press lands is decided before the number of clicks: outside the strip, over the window
// buttons or in a control it passes through, even as a double click.
TEST(StripAction, PressesInTheTopStripDragOrRunTheDoubleClickAction) {
  // One control covering x 200 to 280 and 10 to 40 points down from the top, so a press at 220, 20
  // is in it and one at 300, 20 is not.
  const std::vector<Rect> controls = {Rect::make(200, 10, 80, 30)};
  struct Case {
    const char* name;
    Mode mode;
    // Distance from the left edge and down from the top edge, unlike the screen rectangles above,
    // which count upwards.
    double x, top;
    int clicks;
    // The double-click setting as text; when it is absent a double click zooms, as with Maximize.
    std::optional<std::string> setting;
    StripAction expected;
  };
  // The edges are tested from both sides: x 84 still belongs to the window buttons and 84.5 drags;
  // 51.5 is in the editor's strip and 52 is below it. The setting counts in the editor alone: in a
  // dialog a double click drags even when it says Minimize.
  const std::vector<Case> cases = {
      {"in the strip", Mode::editor, 300, 20, 1, {}, StripAction::drag},
      {"in a toolbar control", Mode::editor, 220, 20, 1, {}, StripAction::pass},
      {"double click in a toolbar control", Mode::editor, 220, 20, 2, {}, StripAction::pass},
      {"over the window buttons", Mode::editor, 84, 20, 1, {}, StripAction::pass},
      {"just right of the buttons", Mode::editor, 84.5, 20, 1, {}, StripAction::drag},
      {"below the editor's strip", Mode::editor, 300, 52, 1, {}, StripAction::pass},
      {"at the foot of the editor's strip", Mode::editor, 300, 51.5, 1, {}, StripAction::drag},
      {"below the dialog's strip", Mode::dialog, 300, 45, 1, {}, StripAction::pass},
      {"double click without a setting zooms", Mode::editor, 300, 20, 2, {}, StripAction::zoom},
      {"double click set to Maximize zooms", Mode::editor, 300, 20, 2, "Maximize", StripAction::zoom},
      {"double click set to Minimize", Mode::editor, 300, 20, 2, "Minimize", StripAction::minimize},
      {"double click set to None", Mode::editor, 300, 20, 2, "None", StripAction::nothing},
      {"double click in a dialog drags", Mode::dialog, 300, 20, 2, "Minimize", StripAction::drag},
      {"the panel has no strip", Mode::panel, 300, 20, 1, {}, StripAction::pass},
      {"hidden", Mode::hidden, 300, 20, 1, {}, StripAction::pass},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stripAction(c.mode, c.x, c.top, controls, c.clicks, c.setting), c.expected) << c.name;
  }
}

// The arguments are the mode, the size of a button and the step from one button's left edge to the
// next.
TEST(WindowButtons, SitCentredInTheStripRoundedHalvesAway) {
  // The editor's strip is 52 high: (52 - 14) / 2 = 19, lifted by 2 to 17. The left edges start at
  // 18 and go up by 20.
  const auto editor = windowButtonFrames(Mode::editor, {14, 14}, 20);
  // The test has to stop here on an empty result, since the next line dereferences it.
  ASSERT_TRUE(editor);
  EXPECT_EQ(*editor, (std::vector<Rect>{Rect::make(18, 17, 14, 14), Rect::make(38, 17, 14, 14),
                                        Rect::make(58, 17, 14, 14)}));
  const auto dialog = windowButtonFrames(Mode::dialog, {14, 14}, 20);
  ASSERT_TRUE(dialog);
  // A dialog's strip is 40 high and has no lift: (40 - 14) / 2 = 13, with the first button 14
  // points in.
  EXPECT_EQ(dialog->front(), Rect::make(14, 13, 14, 14));
  // (52 - 15) / 2 = 18.5 rounds to 19, lifted by 2; (40 - 15) / 2 = 12.5 rounds to 13.
  EXPECT_EQ(windowButtonFrames(Mode::editor, {15, 15}, 20)->front().origin.y, 17);
  EXPECT_EQ(windowButtonFrames(Mode::dialog, {15, 15}, 20)->front().origin.y, 13);
  // Panel and hidden have no strip to centre buttons in, so the result is empty and not a list of
  // no frames.
  EXPECT_FALSE(windowButtonFrames(Mode::panel, {14, 14}, 20));
  EXPECT_FALSE(windowButtonFrames(Mode::hidden, {14, 14}, 20));
}

// The list is taken whole or not at all: one bad element also drops the good ones before it, so
// the strip test never works with half a toolbar.
TEST(ToolbarControls, ReadOnlyArraysOfObjectsOfNumbers) {
  struct Case {
    const char* name;
    // May be null, which reads as no controls, the same as text that does not parse.
    const char* json;
    std::vector<Rect> expected;
  };
  // Missing and wrong are treated differently: an absent "w" gives a width of 0 and keeps the
  // control, while a "y" given as a string empties the list. An extra member is allowed as long as
  // it is a number, so "id" passes and a boolean "hidden" does not.
  const std::vector<Case> cases = {
      {"two controls", R"([{"x":1,"y":2,"w":3,"h":4},{"x":10.5,"y":0,"w":20,"h":30}])",
       {Rect::make(1, 2, 3, 4), Rect::make(10.5, 0, 20, 30)}},
      {"a missing member counts as 0", R"([{"x":1,"y":2,"h":4}])", {Rect::make(1, 2, 0, 4)}},
      {"further number members are allowed", R"([{"x":1,"y":2,"w":3,"h":4,"id":7}])", {Rect::make(1, 2, 3, 4)}},
      {"a string member clears the list", R"([{"x":1,"y":2,"w":3,"h":4},{"x":1,"y":"2","w":3,"h":4}])", {}},
      {"a member of another type clears it", R"([{"x":1,"hidden":false}])", {}},
      {"an element that is no object", R"([{"x":1}, 2])", {}},
      {"an object at the top", R"({"x":1,"y":2,"w":3,"h":4})", {}},
      {"not JSON", "[{x:1}", {}},
      {"an empty array", "[]", {}},
      {"NULL", nullptr, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(toolbarControlsOf(c.json), c.expected) << c.name;
}

}  // namespace
}  // namespace mosaro::shell::window
