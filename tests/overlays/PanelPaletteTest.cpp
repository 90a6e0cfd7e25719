/*
 * Pins the palette's colours and the rules for choosing between them. A role holds a light and a
 * dark value; resolve() picks by the appearance it is given, while current() follows the one set
 * on HostAppearance. That setting is shared state, which the last test changes and leaves at
 * light.
 */
#include <gtest/gtest.h>

#include "Overlays/PanelPalette.h"

namespace mosaro::host {
namespace {

TEST(PanelPaletteTest, EveryRoleResolvesToItsLightAndDarkValue) {
  struct Row {
    const char* name;
    // A reference to the palette's own object, so the table tests the role itself and not a copy.
    const DynamicColor& role;
    // Written without alpha bits; QColor::fromRgb ignores them and makes the colour opaque.
    QRgb light, dark;
  };
  const Row rows[] = {
      {"card", PanelPalette::card(), 0xFFFFFF, 0x1B1E25},
      {"group", PanelPalette::group(), 0xF5F5F7, 0x22262F},
      {"line", PanelPalette::line(), 0xECECF0, 0x2A2F39},
      {"text", PanelPalette::text(), 0x1D1D1F, 0xE9EBEF},
      {"sub", PanelPalette::sub(), 0x5F6066, 0xA0A6B2},
      {"faint", PanelPalette::faint(), 0xA1A1AA, 0x5D6370},
      {"accent", PanelPalette::accent(), 0x0A6CFF, 0x6B9BFF},
      {"onAccent", PanelPalette::onAccent(), 0xFFFFFF, 0x0B0D12},
      {"accentSoft", PanelPalette::accentSoft(), 0xE4ECFF, 0x1F2A44},
      {"accentSoftText", PanelPalette::accentSoftText(), 0x0050C8, 0xB3C8FF},
      {"bezel", PanelPalette::bezel(), 0x1D1D1F, 0x05060A},
      {"seg", PanelPalette::seg(), 0xE3E3E8, 0x14171C},
      {"keycap", PanelPalette::keycap(), 0xFFFFFF, 0x2A2E37},
      {"keycapLine", PanelPalette::keycapLine(), 0xDEDEE3, 0x3A3F4A},
      {"tint 0", PanelPalette::tints()[0], 0xDCE9FC, 0x1D2B45},
      {"tint 1", PanelPalette::tints()[1], 0xD8EFF9, 0x163140},
      {"tint 2", PanelPalette::tints()[2], 0xFAE3D9, 0x3D271F},
      {"tint 3", PanelPalette::tints()[3], 0xDDE8FB, 0x1C2A44},
      {"tint 4", PanelPalette::tints()[4], 0xE4E4E8, 0x272A31},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.role.resolve(Appearance::light), QColor::fromRgb(row.light)) << row.name;
    EXPECT_EQ(row.role.resolve(Appearance::dark), QColor::fromRgb(row.dark)) << row.name;
    EXPECT_EQ(row.role.resolve(Appearance::unknown), QColor::fromRgb(row.light)) << row.name << ": unknown is light";
    EXPECT_EQ(row.role.resolve(Appearance::dark).alpha(), 255) << row.name;
  }
}

TEST(PanelPaletteTest, RolesAreMadeOnceAndTintsAreFiveWithGroupBeyond) {
  // Addresses are compared, not colours: repeated calls must give the same object.
  EXPECT_EQ(&PanelPalette::accent(), &PanelPalette::accent());
  EXPECT_EQ(PanelPalette::tints().size(), 5u);
  EXPECT_EQ(&PanelPalette::tint(4), &PanelPalette::tints()[4]);
  // An index past either end, 5 or -1, gives the group role itself instead of reading outside the
  // five tints.
  EXPECT_EQ(&PanelPalette::tint(5), &PanelPalette::group());
  EXPECT_EQ(&PanelPalette::tint(-1), &PanelPalette::group());
}

TEST(PanelPaletteTest, TheHostAppearanceChoosesAndTellsItsListeners) {
  int heard = 0;
  // The listener writes to heard by reference; watch is declared after it and so is destroyed
  // before it.
  auto watch = HostAppearance::onChange([&] { ++heard; });
  // Counts as a change only if the appearance was not dark before, so the test needs a light
  // start.
  HostAppearance::set(Appearance::dark);
  EXPECT_EQ(PanelPalette::card().current(), QColor::fromRgb(0x1B1E25));
  HostAppearance::set(Appearance::dark);
  EXPECT_EQ(heard, 1) << "only changes are told";
  HostAppearance::set(Appearance::light);
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(PanelPalette::card().current(), QColor::fromRgb(0xFFFFFF));
}

}  // namespace
}  // namespace mosaro::host
