/*
 * Checks the arithmetic and the byte reading behind window placement on values built by hand, so
 * no X server is needed. Sizes go through the client's size hints, frames through decorations and
 * shadows, and monitors through work areas, struts and changes of layout; raw monitor data becomes
 * names and stable texts. Most tests walk a table whose case name is printed on failure, so one
 * broken rule shows by name while the other rows still run. The helpers hintWords and edidOf lay
 * out raw input at the offsets the parsers read, so a change to either side must keep those
 * offsets equal.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/x11/FrameGeometry.h"
#include "platform/x11/Monitors.h"
#include "platform/x11/SizeHints.h"
#include "platform/x11/WindowFacts.h"

namespace mosaro::platform::x11 {
namespace {

// Lays the values out as the 18 words of a WM_NORMAL_HINTS property. Words 1 to 4 (the old
// position and size), 11 to 14 (aspect) and 17 (gravity) stay zero. A value counts only if its bit
// is set in flags, so a test can leave a field out by leaving out the bit.
std::vector<std::uint32_t> hintWords(std::uint32_t flags, int minW, int minH, int maxW, int maxH, int incW, int incH,
                                     int baseW, int baseH) {
  std::vector<std::uint32_t> w(18, 0);
  w[0] = flags;
  // A negative size wraps to a large unsigned word here, just as it would travel in the property;
  // the parser has to read it back as signed.
  w[5] = static_cast<std::uint32_t>(minW), w[6] = static_cast<std::uint32_t>(minH);
  w[7] = static_cast<std::uint32_t>(maxW), w[8] = static_cast<std::uint32_t>(maxH);
  w[9] = static_cast<std::uint32_t>(incW), w[10] = static_cast<std::uint32_t>(incH);
  w[15] = static_cast<std::uint32_t>(baseW), w[16] = static_cast<std::uint32_t>(baseH);
  return w;
}

TEST(SizeHintsParse, MinimumAndBaseStandInForEachOther) {
  // 16 announces a minimum and 64 increments. The base bit, 256, is missing, so the zeros in the
  // base words must not be taken as a base; the minimum of 10x17 serves instead.
  auto words = hintWords(16 | 64, 10, 17, 0, 0, 6, 13, 0, 0);
  auto onlyMin = parseSizeHints(words.data(), words.size());
  ASSERT_TRUE(onlyMin);
  EXPECT_EQ(onlyMin->baseW, 10);
  EXPECT_EQ(onlyMin->baseH, 17);

  // Now only the base is announced: 4 becomes the minimum as well, and the step reads 1 although
  // its word holds 0, because without bit 64 there is no cell grid.
  words = hintWords(256, 0, 0, 0, 0, 0, 0, 4, 4);
  auto onlyBase = parseSizeHints(words.data(), words.size());
  ASSERT_TRUE(onlyBase);
  EXPECT_EQ(onlyBase->minW, 4);
  EXPECT_EQ(onlyBase->incW, 1);

  // Only the maximum, bit 32, is announced. The width of -5 ends as 0, which means no maximum, and
  // the height of 1 << 30 is cut to 1 << 20.
  words = hintWords(32, 0, 0, -5, 1 << 30, 0, 0, 0, 0);
  auto wild = parseSizeHints(words.data(), words.size());
  ASSERT_TRUE(wild);
  EXPECT_EQ(wild->maxW, 0) << "negative sizes are read as none";
  EXPECT_EQ(wild->maxH, 1 << 20);

  // Four words are too few to hold the sizes, so the result is empty rather than half filled; an
  // absent property, null with length 0, gives the same.
  EXPECT_FALSE(parseSizeHints(words.data(), 4));
  EXPECT_FALSE(parseSizeHints(nullptr, 0));
}

TEST(SizeHintsConstrain, FollowsMinimumMaximumAndIncrements) {
  SizeHints xterm;  // measured on xterm with its built-in font
  // Cells are counted from the base, not from zero. For 500x300: 500 - 4 = 496 holds 82 steps of
  // 6, giving 82 * 6 + 4 = 496; 300 - 4 = 296 holds 22 steps of 13, giving 22 * 13 + 4 = 290. The
  // minimum of 10x17 is itself on the grid, one cell above the base.
  xterm.minW = 10, xterm.minH = 17, xterm.baseW = 4, xterm.baseH = 4, xterm.incW = 6, xterm.incH = 13;
  SizeHints bounded;
  // No increments are set, so the default step of 1 lets 555x444 through unchanged between the two
  // bounds.
  bounded.minW = 300, bounded.minH = 200, bounded.maxW = 800, bounded.maxH = 600;
  bounded.baseW = 300, bounded.baseH = 200;
  struct Case {
    const char* name;
    SizeHints hints;
    int w, h;
    std::pair<int, int> expected;
  } cases[] = {
      {"RoundsDownToTheCellGrid", xterm, 500, 300, {496, 290}},
      {"AlreadyOnTheGrid", xterm, 496, 290, {496, 290}},
      {"NeverBelowTheMinimum", xterm, 3, 3, {10, 17}},
      {"StopsAtTheMinimum", bounded, 100, 100, {300, 200}},
      {"StopsAtTheMaximum", bounded, 1000, 1000, {800, 600}},
      {"FreeInBetween", bounded, 555, 444, {555, 444}},
      {"NoHintsKeepsTheSize", SizeHints{}, 123, 45, {123, 45}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.hints.constrain(c.w, c.h), c.expected) << c.name;
}

TEST(OuterFrame, AddsDecorationsAndRemovesClientShadows) {
  // The order is left, right, top, bottom. For the decorated case the frame starts at 101 - 1 and
  // 219 - 19, and measures 400 + 1 + 1 by 300 + 19 + 1.
  const Extents openbox{1, 1, 19, 1};
  const Extents none{};
  // Shadows work the other way round: they belong to the client's window but not to what the user
  // sees, so 846 - 23 - 23 leaves 800 and 646 - 15 - 31 leaves 600.
  const Extents gtkShadows{23, 23, 15, 31};
  struct Case {
    const char* name;
    Box client;
    Extents decorations, shadows;
    Box frame;
  } cases[] = {
      {"Decorated", {101, 219, 400, 300}, openbox, none, {100, 200, 402, 320}},
      {"Bare", {10, 20, 30, 40}, none, none, {10, 20, 30, 40}},
      {"ClientSideDecorated", {77, 85, 846, 646}, none, gtkShadows, {100, 100, 800, 600}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outerFrame(c.client, c.decorations, c.shadows), c.frame) << c.name;
    // What we ask for with north-west gravity puts that frame back where it was.
    const MoveRequest r = requestFor(c.frame, c.decorations, c.shadows);
    EXPECT_EQ(r.clientW, c.client.w) << c.name;
    EXPECT_EQ(r.clientH, c.client.h) << c.name;
    // With north-west gravity the position names the corner of the decorated window, while the
    // size is the client's own. The decorated case therefore asks for x 100 with width 400.
    // Shadows do move the position: the shadowed case asks for x 77, not the visible 100.
    EXPECT_EQ(r.x, c.client.x - c.decorations.left) << c.name;
    EXPECT_EQ(r.y, c.client.y - c.decorations.top) << c.name;
  }
}

// Taking the decorations off leaves 1 - 5 - 5 = -9 by 1 - 20 - 5 = -24. X refuses a window of zero
// size and sizes are unsigned on the wire, so both are raised to 1.
TEST(OuterFrame, ATargetSmallerThanTheDecorationsAsksForOnePixel) {
  const MoveRequest r = requestFor({0, 0, 1, 1}, {5, 5, 20, 5}, {});
  EXPECT_EQ(r.clientW, 1);
  EXPECT_EQ(r.clientH, 1);
}

// A window moves only if the old monitors showed most of it and the new ones show less. An empty
// result means leave it alone, as for a window that already hung outside, or when only the panels
// changed.
TEST(BroughtOnScreen, OnlyWhatTheChangeOfMonitorsLeftMostlyOutside) {
  // A moved window shifts just far enough to fit: on left, a width of 400 ends at x 960 - 400 =
  // 560, and a y that still fits is kept. It shrinks only where it is larger than the room, as
  // 1200 becomes 960. The second box of a monitor in the new list is the area its panels leave
  // free, and that is the room used.
  const Box left{0, 0, 960, 1080}, right{960, 0, 960, 1080}, whole{0, 0, 1920, 1080}, small{0, 0, 1280, 720};
  struct Case {
    const char* name;
    Box frame;
    std::vector<Box> before;
    std::vector<MonitorArea> now;
    std::optional<Box> moved;
  } cases[] = {
      // What openbox leaves of a window whose monitor went away: a strip at the edge of the other.
      {"EdgeLeftOfAGoneMonitor", {921, 620, 400, 200}, {left, right}, {left}, Box{560, 620, 400, 200}},
      {"WhollyOnAGoneMonitor", {1400, 600, 400, 200}, {left, right}, {left}, Box{560, 600, 400, 200}},
      {"LowerResolution", {1245, 520, 364, 190}, {whole}, {small}, Box{916, 520, 364, 190}},
      {"BelowAShorterScreen", {100, 900, 400, 150}, {whole}, {small}, Box{100, 570, 400, 150}},
      {"WiderThanTheMonitorLeftIsMadeToFitIt", {1000, 40, 1200, 1000}, {left, right}, {left}, Box{0, 40, 960, 1000}},
      {"LargerThanTheScreenLeftIsMadeToFitIt", {300, 100, 1600, 1000}, {whole}, {small}, Box{0, 0, 1280, 720}},
      // Straddling the two: the part over the gone monitor would stay out of reach.
      {"HalfOnAGoneMonitorComesWhole", {760, 0, 400, 200}, {left, right}, {left}, Box{560, 0, 400, 200}},
      {"MostlyOnTheMonitorLeftLosesItsOverhang", {700, 300, 400, 200}, {left, right}, {left}, Box{560, 300, 400, 200}},
      {"UnderABottomPanelOfTheMonitorLeft", {1400, 900, 400, 150}, {left, right}, {{left, {0, 0, 960, 1000}}},
       Box{560, 850, 400, 150}},
      {"BesideALeftPanel", {1000, 40, 1200, 1000}, {left, right}, {{left, {48, 0, 912, 1080}}}, Box{48, 40, 912, 1000}},
      {"UnderATopPanelOfAShorterScreen", {100, 0, 400, 1000}, {whole}, {{small, {0, 30, 1280, 690}}},
       Box{100, 30, 400, 690}},
      {"OverhangTheUserLeftOutsideStays", {-100, 100, 400, 200}, {left, right}, {left}, std::nullopt},
      {"AMirrorTakenAwayHidesNothing", {100, 100, 400, 200}, {whole, whole}, {whole}, std::nullopt},
      {"PanelsOnlyChangedStays", {100, 1000, 400, 200}, {whole}, {{whole, {0, 0, 1920, 1000}}}, std::nullopt},
      {"UntouchedMonitorStays", {100, 100, 400, 200}, {left, right}, {left}, std::nullopt},
      {"PutOutsideByTheUserBeforeStays", {1800, 100, 400, 200}, {whole}, {left}, std::nullopt},
      {"NoMonitorLeftStays", {100, 100, 400, 200}, {whole}, {}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(broughtOnScreen(c.frame, c.before, c.now), c.moved) << c.name;
}

TEST(VisibleArea, LeavesOutWorkAreaAndPanelStruts) {
  const Box left{0, 0, 1920, 1080}, right{1920, 0, 1280, 1024};
  constexpr int rootW = 3200, rootH = 1080;
  // The start and end of a strut are inclusive pixels, so 0 to 1919 covers exactly the left
  // monitor and does not touch the right one, which begins at 1920.
  Strut topPanelOnLeft{};
  topPanelOnLeft.top = 30, topPanelOnLeft.topStartX = 0, topPanelOnLeft.topEndX = 1919;
  Strut bottomPanelOnRight{};
  // Struts are measured from the edge of the whole root, not of the monitor. The right monitor
  // ends 1080 - 1024 = 56 above the root's bottom, so a panel 56 high reserves 112, and the
  // monitor keeps 1080 - 112 = 968 rows.
  bottomPanelOnRight.bottom = 56 + (rootH - 1024), bottomPanelOnRight.bottomStartX = 1920,
  bottomPanelOnRight.bottomEndX = 3199;
  Strut dockLeftOfRight{};  // a dock on the left edge of the right monitor reaches across the left one
  // Read plainly, 1968 from the left edge would swallow the whole left monitor. It must cost only
  // the right one 48 columns, leaving 1280 - 48 = 1232.
  dockLeftOfRight.left = 1920 + 48, dockLeftOfRight.leftStartY = 0, dockLeftOfRight.leftEndY = 1023;
  struct Case {
    const char* name;
    Box monitor;
    std::optional<Box> workarea;
    std::vector<Strut> struts;
    Box visible;
  } cases[] = {
      {"WholeMonitor", left, std::nullopt, {}, left},
      {"WorkAreaCutsTheTop", left, Box{0, 25, 3200, 1055}, {}, {0, 25, 1920, 1055}},
      {"WorkAreaMissingTheMonitorIsIgnored", right, Box{0, 0, 100, 100}, {}, right},
      {"TopPanelOnlyOnItsMonitor", left, std::nullopt, {topPanelOnLeft}, {0, 30, 1920, 1050}},
      {"TopPanelLeavesTheOtherMonitor", right, std::nullopt, {topPanelOnLeft}, right},
      {"BottomPanelOfAShorterMonitor", right, std::nullopt, {bottomPanelOnRight}, {1920, 0, 1280, 968}},
      {"DockOfTheNeighbourDoesNotEatThisMonitor", left, std::nullopt, {dockLeftOfRight}, left},
      {"DockOnItsOwnMonitor", right, std::nullopt, {dockLeftOfRight}, {1968, 0, 1232, 1024}},
      // The window manager's one work area is cut across every monitor by a panel on any of them.
      {"PanelOfTheOtherMonitorInTheWorkAreaLeavesThisOne", right, Box{0, 30, 3200, 1050}, {topPanelOnLeft}, right},
      {"PanelInTheWorkAreaOnItsOwnMonitor", left, Box{0, 30, 3200, 1050}, {topPanelOnLeft}, {0, 30, 1920, 1050}},
      {"ShorterMonitorsPanelInTheWorkAreaLeavesTheTallerOne", left, Box{0, 0, 3200, 968}, {bottomPanelOnRight},
       left},
      {"NeighboursDockInTheWorkAreaLeavesThisOne", left, Box{1968, 0, 1232, 1080}, {dockLeftOfRight}, left},
      {"MarginBeyondThePanelsStays", right, Box{0, 40, 3200, 1040}, {topPanelOnLeft}, {1920, 40, 1280, 984}},
      {"MarginOnAnEdgeWithoutPanelsStays", right, Box{0, 30, 3190, 1050}, {topPanelOnLeft}, {1920, 0, 1270, 1024}},
  };
  // A cut in the work area that another monitor's panel explains is undone, but a margin beyond it
  // stays: with a panel of 30 on the left monitor and a work area from 40, the right monitor still
  // starts at 40.
  for (const auto& c : cases)
    EXPECT_EQ(visibleArea(c.monitor, c.workarea, c.struts, rootW, rootH), c.visible) << c.name;
}

TEST(MonitorNames, ReadTheEdidNameAndTellBuiltInPanels) {
  std::string edid(128, '\0');
  // An 18-byte EDID descriptor: tag 0xfc in its fourth byte marks the product name, and the text
  // runs from the sixth byte to the newline, so the padding after it must not reach the result.
  const char descriptor[] = {0, 0, 0, '\xfc', 0, 'D', 'E', 'L', 'L', ' ', 'U', '2', '7', '2', '0', 'Q', '\n', ' '};
  // Offset 72 is the second of the four descriptor slots (54, 72, 90, 108), so the reader has to
  // search beyond the first. The block has no header, and the name is read even so.
  std::copy(std::begin(descriptor), std::end(descriptor), edid.begin() + 72);
  EXPECT_EQ(edidProductName(edid), "DELL U2720Q");
  EXPECT_EQ(edidProductName(std::string(64, '\0')), "");
  EXPECT_EQ(edidProductName(std::string(128, '\0')), "");
  EXPECT_TRUE(isBuiltinOutputName("eDP-1"));
  EXPECT_TRUE(isBuiltinOutputName("LVDS1"));
  EXPECT_FALSE(isBuiltinOutputName("HDMI-1"));
}

// An EDID block with a valid header, the given maker, product and serial bytes (8 to 15) and, when
// given, a serial-number descriptor.
std::string edidOf(const std::string& makerProductSerial, const std::string& serialText) {
  std::string edid(128, '\0');
  const char header[] = {0, '\xff', '\xff', '\xff', '\xff', '\xff', '\xff', 0};
  std::copy(std::begin(header), std::end(header), edid.begin());
  std::copy(makerProductSerial.begin(), makerProductSerial.end(), edid.begin() + 8);
  if (!serialText.empty()) {
    // The length of 5 is needed: without it the string would end at the first zero byte and the
    // descriptor would lose its tag.
    std::string descriptor = std::string("\0\0\0\xff\0", 5) + serialText + "\n";
    // Fills the slot to 18 bytes. After the five leading bytes there is room for 12 characters and
    // the newline; a longer text would be cut.
    descriptor.resize(18, ' ');
    std::copy(descriptor.begin(), descriptor.end(), edid.begin() + 90);
  }
  return edid;
}

TEST(DisplayIdentity, HashesTheEdidsMakerProductAndSerialsElseTheNames) {
  const std::string dell("\x10\xac\xc4\xa0\x78\x56\x34\x12", 8);
  std::string noHeader = edidOf(dell, "ABC123");
  // One wrong header byte, with maker and serials intact, is enough to turn the block down and
  // fall back to the output's name.
  noHeader[1] = 0;
  struct Case {
    const char* name;
    std::string edid, output, monitor;
    std::string bytes;
  } cases[] = {
      {"EdidWithSerialText", edidOf(dell, "ABC123"), "HDMI-1", "HDMI-1", dell + "ABC123"},
      {"EdidWithoutSerialText", edidOf(dell, ""), "HDMI-1", "HDMI-1", dell},
      {"OtherEdidFieldsDoNotCount", edidOf(dell, "ABC123").replace(20, 4, "\x01\x02\x03\x04"), "DP-1", "DP-1",
       dell + "ABC123"},
      {"NotAnEdidGivesTheOutputName", noHeader, "HDMI-1", "HDMI-1", "HDMI-1"},
      {"ShortEdidGivesTheOutputName", edidOf(dell, "ABC123").substr(0, 100), "DP-2", "Work", "DP-2"},
      {"NoOutputGivesTheMonitorName", "", "", "LEFT", "LEFT"},
  };
  // The connector does not enter the bytes when the EDID is usable, so a display keeps its
  // identity on another port. Without a usable EDID the output's name comes before the monitor's,
  // as DP-2 wins over Work.
  for (const auto& c : cases) EXPECT_EQ(displayIdentityBytes(c.edid, c.output, c.monitor), c.bytes) << c.name;

  // The texts, worked out apart from the code.
  EXPECT_EQ(uuidText(dell + "ABC123"), "34E93723-6856-1297-E00B-087E31AC8971");
  EXPECT_EQ(uuidText("LEFT"), "2CBA9D25-C1EA-F7F3-EF0E-86B1562165B1");
}

TEST(DisplayIdentity, TwoDisplaysOfOneModelStayApartByTheLatersConnector) {
  const std::string twin = std::string("\x10\xac\xc4\xa0\x78\x56\x34\x12", 8) + "ABC123";
  // Each pair is the identity bytes and the connector. The first twin gets the plain text of its
  // bytes and only the later one is changed, so the result depends on the order of the list.
  const auto uuids = displayUuids({{twin, "HDMI-1"}, {twin, "HDMI-2"}, {"LEFT", "LEFT"}});
  EXPECT_EQ(uuids, (std::vector<std::string>{"34E93723-6856-1297-E00B-087E31AC8971",
                                             "0D314C1A-AD3A-E3DB-0B56-4808DF015F61",
                                             "2CBA9D25-C1EA-F7F3-EF0E-86B1562165B1"}));
  EXPECT_EQ(displayUuids({{twin, "HDMI-2"}})[0], uuids[0]) << "alone, the display keeps its own text";
  // Bytes and connector all repeat here, so mixing in the connector once would give the second and
  // third the same text; they must still differ.
  const auto three = displayUuids({{"A", "X"}, {"A", "X"}, {"A", "X"}});
  EXPECT_EQ(std::set<std::string>(three.begin(), three.end()).size(), 3u) << "even a server that repeats a name";
}

// Only normal windows are arranged: a window that names no type is normal unless it is a transient, or a
// panel that keeps itself out of the taskbar and the pager (fvwm's button bar names no type).
TEST(WindowKindOf, TypesFirstThenTransienceAndTheListsAWindowKeepsOutOf) {
  struct Case {
    const char* name;
    std::vector<Atom> types, states;
    bool transient;
    WindowKind kind;
  } cases[] = {
      {"NoTypeNoState", {}, {}, false, WindowKind::Normal},
      {"NoTypeTransient", {}, {}, true, WindowKind::Transient},
      {"NoTypeOutOfTaskbarAndPager",
       {},
       {Atom::_NET_WM_STATE_SKIP_TASKBAR, Atom::_NET_WM_STATE_SKIP_PAGER, Atom::_NET_WM_STATE_STICKY},
       false,
       WindowKind::Other},
      {"NoTypeOutOfTaskbarOnly", {}, {Atom::_NET_WM_STATE_SKIP_TASKBAR}, false, WindowKind::Normal},
      {"NoTypeOutOfPagerOnly", {}, {Atom::_NET_WM_STATE_SKIP_PAGER}, false, WindowKind::Normal},
      {"NormalTypeOutOfBoth",
       {Atom::_NET_WM_WINDOW_TYPE_NORMAL},
       {Atom::_NET_WM_STATE_SKIP_TASKBAR, Atom::_NET_WM_STATE_SKIP_PAGER},
       false,
       WindowKind::Normal},
      {"DockType", {Atom::_NET_WM_WINDOW_TYPE_DOCK}, {}, false, WindowKind::Other},
      {"DialogType", {Atom::_NET_WM_WINDOW_TYPE_DIALOG}, {}, false, WindowKind::Dialog},
  };
  for (const Case& c : cases) {
    WindowFacts f;
    f.types = c.types;
    f.states = c.states;
    // 42 is just some window id: kind() asks only whether there is an owner, and decides from
    // these filled-in facts without a connection.
    f.transientFor = c.transient ? 42 : XCB_NONE;
    EXPECT_EQ(f.kind(), c.kind) << c.name;
  }
}

}  // namespace
}  // namespace mosaro::platform::x11
