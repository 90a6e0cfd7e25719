/*
 * Checks the small pictures of presets and the application icons on them: the screen area a preset
 * is drawn for, the layout of its tiles, when a tile carries an icon, and the colours. Geometry is
 * read from the computed tiles, without a window; colours are read from grabbed pixels. The data
 * comes from a fake with fixed answers, whose read counter shows that unchanged input is not
 * looked up again.
 */
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "KitTestSupport.h"
#include "model/ConfigEnums.h"
#include "model/Layout.h"
#include "ui/kit/AppIcon.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PresetDrawing.h"
#include "ui/kit/Theme.h"

namespace mosaro::kit {
namespace {

using test::FakeKitData;
using test::grabbed;
using test::near;
using test::pngOf;
using test::rowPreset;
using test::showWindow;

// The visible area starts 25 below the top of the frame, as under a menu bar. The tests expect an
// area of `w` by `h` starting at the origin, so the offset must not leak into the result.
ScreenInfo screen(bool builtin, double w, double h) {
  ScreenInfo info;
  info.builtin = builtin;
  info.frame = Bounds(0, 0, w, h + 25);
  info.visible = Bounds(0, 25, w, h);
  return info;
}

// `w` and `h` are the expected area, which is the screen's own size or the fallback.
struct AreaCase {
  const char* name;
  DisplayTarget target;
  std::optional<ScreenInfo> screen;
  double w;
  double h;
};

class ScreenAreas : public testing::TestWithParam<AreaCase> {};

TEST_P(ScreenAreas, TakeASuitableScreenElseTheFallback) {
  FakeKitData data;
  data.screen = GetParam().screen;
  const Bounds area = layoutScreenArea(data, rowPreset({{}}, GetParam().target));
  EXPECT_EQ(area, Bounds(0, 0, GetParam().w, GetParam().h));
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A screen of the wrong kind counts as none, and so does one whose size is zero, negative,
// infinite or not a number. The fallback depends on the target alone: 3440 by 1415 for an external
// display, 1440 by 875 otherwise.
INSTANTIATE_TEST_SUITE_P(
    Targets, ScreenAreas,
    testing::Values(AreaCase{"MainTakesAnyScreen", DisplayTarget::main, screen(true, 1512, 945), 1512, 945},
                    AreaCase{"BuiltinTakesTheBuiltinScreen", DisplayTarget::builtin, screen(true, 1512, 945), 1512, 945},
                    AreaCase{"BuiltinWithOnlyAnExternalScreen", DisplayTarget::builtin, screen(false, 2560, 1415),
                             1440, 875},
                    AreaCase{"ExternalTakesAnExternalScreen", DisplayTarget::external, screen(false, 2560, 1415),
                             2560, 1415},
                    AreaCase{"ExternalWithOnlyTheBuiltinScreen", DisplayTarget::external, screen(true, 1512, 945),
                             3440, 1415},
                    AreaCase{"NoScreens", DisplayTarget::main, std::nullopt, 1440, 875},
                    AreaCase{"NoScreensForExternal", DisplayTarget::external, std::nullopt, 3440, 1415},
                    AreaCase{"ZeroWidth", DisplayTarget::main, screen(false, 0, 900), 1440, 875},
                    AreaCase{"NegativeHeight", DisplayTarget::external, screen(false, 800, -20), 3440, 1415},
                    AreaCase{"NotANumber", DisplayTarget::main, screen(false, kNaN, 900), 1440, 875},
                    AreaCase{"Infinite", DisplayTarget::main,
                             screen(false, 800, std::numeric_limits<double>::infinity()), 1440, 875}),
    [](const testing::TestParamInfo<AreaCase>& info) { return std::string(info.param.name); });

TEST(Miniatures, LayTheTilesOutInsideTheFrame) {
  FakeKitData data;
  const Layout preset = rowPreset({{"com.example.mail"}, {}});
  PresetDrawing drawing(&data, preset, 100, false);
  // The width of 200 comes with the call, the height of 100 from the constructor. Inset and gap
  // take 7 on each side, leaving 186 by 86; less the gap of 3 between them, each of the two tiles
  // is 91.5 wide.
  const std::vector<PresetDrawing::Tile> tiles = drawing.tiles(200);
  ASSERT_EQ(tiles.size(), 2u);
  // Inset 4 and gap 3: the tree fills 192 x 92 inset by the gap again.
  EXPECT_EQ(tiles[0].rect, QRectF(7, 7, 91.5, 86));
  EXPECT_EQ(tiles[1].rect.left(), 7 + 91.5 + 3);
  EXPECT_EQ(tiles[0].bundle, "com.example.mail");
  EXPECT_TRUE(tiles[1].bundle.empty());
  EXPECT_FALSE(tiles[1].icon.has_value());  // a zone without applications never carries an icon
}

// The sizes are those of the whole miniature, not of its tile. No `iconSize` means that the tile
// must carry no icon.
struct IconRuleCase {
  const char* name;
  double width;   // of the miniature
  double height;  // of the miniature
  bool compact;
  std::optional<double> iconSize;
};

class TileIcons : public testing::TestWithParam<IconRuleCase> {};

TEST_P(TileIcons, ShowOnlyOnLargeEnoughTilesOfNormalMiniatures) {
  FakeKitData data;
  Layout preset = rowPreset({{"com.example.mail"}});
  preset.gap = 0;
  PresetDrawing drawing(&data, preset, GetParam().height, GetParam().compact);
  // One zone: the tile is the frame less the inset and the gap on each side.
  const std::vector<PresetDrawing::Tile> tiles = drawing.tiles(GetParam().width);
  ASSERT_EQ(tiles.size(), 1u);
  if (!GetParam().iconSize) {
    EXPECT_FALSE(tiles[0].icon.has_value());
    return;
  }
  ASSERT_TRUE(tiles[0].icon.has_value());
  EXPECT_NEAR(tiles[0].icon->width(), *GetParam().iconSize, 1e-9);
  EXPECT_EQ(tiles[0].icon->center(), tiles[0].rect.center());
}

// The 14 added to a size is the inset of 4 and the gap of 3 on both sides, so the other number is
// the tile's own. The icon takes 0.32 of the shorter side, kept between 14 and 28: a side of 60
// gives 19.2, a side of 16 would give 5.12 and gets 14, and 286 gets 28. A tile narrower than 16
// shows none.
INSTANTIATE_TEST_SUITE_P(
    Sizes, TileIcons,
    testing::Values(IconRuleCase{"JustTooNarrow", 15.9 + 14, 16 + 14, false, std::nullopt},
                    IconRuleCase{"SixteenSquareGetsTheSmallestIcon", 16 + 14, 16 + 14, false, 14.0},
                    IconRuleCase{"MiddleSize", 60 + 14, 100 + 14, false, 60 * 0.32},
                    IconRuleCase{"LargeTilesStopAtTwentyEight", 400, 300, false, 28.0},
                    IconRuleCase{"CompactNever", 400, 300, true, std::nullopt}),
    [](const testing::TestParamInfo<IconRuleCase>& info) { return std::string(info.param.name); });

TEST(Miniatures, TintTilesByTheirFirstApplication) {
  FakeKitData data;
  QWidget window;
  const Layout preset = rowPreset({{"com.example.mail", "com.example.notes"}, {}});
  // Compact miniatures carry no icon, so nothing covers the tints at the sampled points.
  auto* drawing = new PresetDrawing(&data, preset, 40, true, &window);
  drawing->setGeometry(0, 0, 120, 40);
  showWindow(&window, {120, 40});
  const QImage picture = grabbed(drawing);
  // One point in each half and one at the edge: the left tile has the tint of its first
  // application, the right one, without applications, the plain colour, and x = 1 still lies on
  // the frame.
  EXPECT_TRUE(near(picture.pixelColor(30, 20), appTint("com.example.mail", false)));
  EXPECT_TRUE(near(picture.pixelColor(90, 20), Palette::current()[Role::sunken]));
  EXPECT_TRUE(near(picture.pixelColor(1, 20), Palette::current()[Role::bezel]));

  Theme::setAppearance(Appearance::dark);
  EXPECT_TRUE(near(grabbed(drawing).pixelColor(30, 20), appTint("com.example.mail", true)));
  // The appearance is shared by the process; left dark, it would change the colours later tests
  // compare.
  Theme::setAppearance(Appearance::light);
}

TEST(Miniatures, DrawTheTreeAsItWasGiven) {
  FakeKitData data;
  Layout preset = rowPreset({{"a.one"}, {"a.two"}});
  PresetDrawing drawing(&data, preset, 100, false);
  const double before = drawing.tiles(200)[0].rect.width();
  // Reaches into the tree through the preset's own pointer. The drawing must not see this, or its
  // tiles would change without it being told.
  preset.root->asSplit()->children[0]->weight = 3;
  EXPECT_EQ(drawing.tiles(200)[0].rect.width(), before);  // an edit shows after the next setLayout
  drawing.setLayout(preset);
  EXPECT_GT(drawing.tiles(200)[0].rect.width(), before);
  const int reads = data.iconReads;
  drawing.setLayout(preset);
  EXPECT_EQ(data.iconReads, reads);  // the same tree reads nothing again
}

TEST(Icons, FallBackToTheLetterTile) {
  QWidget window;
  FakeKitData data;
  data.names = {{"com.example.mail", "mail"}, {"com.example.broken", "Broken"}, {"org.accents", "école"}};
  // The second entry has bytes that are no image, so the icon is found but cannot be decoded.
  data.icons = {{"com.example.image", pngOf(Qt::red)}, {"com.example.broken", {1, 2, 3, 4}}};
  AppIcon image(&data, "com.example.image", 32);
  EXPECT_TRUE(image.showsImage());
  AppIcon lettered(&data, "com.example.mail", 32);
  EXPECT_FALSE(lettered.showsImage());
  EXPECT_EQ(lettered.face().letter, "M");
  AppIcon broken(&data, "com.example.broken", 32);
  EXPECT_FALSE(broken.showsImage());  // bytes that do not decode show the letter, not an empty box
  EXPECT_EQ(broken.face().letter, "B");
  // Neither an icon nor a name is known, which leaves a question mark.
  AppIcon nameless(&data, "com.example.unknown", 32);
  EXPECT_EQ(nameless.face().letter, "?");
  // The letter is a whole character as a reader sees it: an e with a combining accent stays
  // together, an emoji is not cut into its two UTF-16 halves, and a ß turns into two letters in
  // upper case.
  EXPECT_EQ(iconLetter(QString::fromUtf8("e\xCC\x81" "cole")), QString::fromUtf8("E\xCC\x81"));  // one grapheme
  EXPECT_EQ(iconLetter(QString::fromUtf8("\xF0\x9F\x98\x80" "x")), QString::fromUtf8("\xF0\x9F\x98\x80"));
  EXPECT_EQ(iconLetter("ß"), "SS");

  auto* shown = new AppIcon(&data, "com.example.broken", 32, &window);
  shown->setGeometry(0, 0, 32, 32);
  showWindow(&window, {40, 40});
  // The point near the left edge shows the tile's background beside the letter.
  EXPECT_TRUE(near(grabbed(shown).pixelColor(3, 16), Palette::current()[Role::accentSoft]));
}

TEST(Icons, ReadTheirDataOnlyWhenTheBundleChanges) {
  FakeKitData data;
  data.names = {{"a.one", "One"}, {"a.two", "Two"}};
  AppIcon icon(&data, "a.one", 16);
  // Counted from here, since building the icon may read on its own. The same bundle and a new size
  // must add nothing; another bundle adds exactly one read.
  const int reads = data.iconReads;
  icon.setBundle("a.one");
  icon.setIconSize(20);
  EXPECT_EQ(data.iconReads, reads);
  icon.setBundle("a.two");
  EXPECT_EQ(data.iconReads, reads + 1);
  EXPECT_EQ(icon.face().letter, "T");
}

}  // namespace
}  // namespace mosaro::kit
