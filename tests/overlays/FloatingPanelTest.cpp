#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Overlays/FloatingPanel.h"
#include "PanelTestSupport.h"

namespace mosaro::host::testing {
namespace {

// A panel that paints only a 10 x 10 square in its corner.
class SquarePanel : public FloatingPanel {
 public:
  using FloatingPanel::FloatingPanel;

 protected:
  QRegion paintedShape() const override { return QRegion(0, 0, 10, 10); }
};

class FloatingPanelTest : public PanelTest {
 protected:
  std::unique_ptr<FloatingPanel> make(int level = FloatingPanel::kFloatingLevel) {
    auto p = std::make_unique<SquarePanel>(platform, level);
    p->setFrame(Rect::make(100, 100, 200, 100));
    return p;
  }
};

TEST(FloatingPanelClampTest, RectanglesStayWithinAMillionPoints) {
  const double huge = 1e300, nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    const char* name;
    Rect in, out;
  };
  const Row rows[] = {
      {"ordinary", Rect::make(-20, 30.5, 400, 300), Rect::make(-20, 30.5, 400, 300)},
      {"huge", Rect::make(huge, -huge, huge, huge), Rect::make(1e6, -1e6, 1e6, 1e6)},
      {"negative sizes", Rect::make(5, 5, -10, -1e9), Rect::make(5, 5, 0, 0)},
      {"not numbers", Rect::make(nan, inf, nan, -inf), Rect::make(0, 0, 0, 0)},
  };
  for (const Row& row : rows) EXPECT_EQ(FloatingPanel::clamped(row.in), row.out) << row.name;
}

TEST_F(FloatingPanelTest, FramesAreGlobalTopLeftPointsFromTheWindowOrigin) {
  panels().setWindowOrigin({100, 50});
  auto p = make();
  p->setFrame(Rect::make(10, 20, 300, 200));
  EXPECT_EQ(p->frame(), Rect::make(10, 20, 300, 200));
  EXPECT_EQ(p->geometry(), QRect(110, 70, 300, 200));
  p->setFrame(Rect::make(1e300, -1e300, 5, 1e300));
  EXPECT_EQ(p->geometry(), QRect(1000100, -999950, 5, 1000000));
}

TEST_F(FloatingPanelTest, ShowingNeverActivatesAndHintsFollowThePlacement) {
  auto p = make();
  p->setPlacement(FloatingPanel::Placement::allDesktops);
  p->orderFront();
  EXPECT_TRUE(p->isOrderedIn());
  EXPECT_FALSE(p->isActiveWindow());
  EXPECT_EQ(QApplication::activeWindow(), nullptr);
  EXPECT_TRUE(p->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(p->testAttribute(Qt::WA_ShowWithoutActivating));
  const auto hints = panels().hints(p->windowNumber());
  ASSERT_TRUE(hints);
  EXPECT_EQ(*hints, (platform::PanelHints{true, true, true, true}));
  const auto whole = panels().inputShape(p->windowNumber());
  ASSERT_TRUE(whole);
  EXPECT_FALSE(*whole) << "the whole panel takes the pointer";

  p->setPlacement(FloatingPanel::Placement::pinned);
  EXPECT_FALSE(panels().hints(p->windowNumber())->allDesktops);
  p->setClickThrough(true);
  EXPECT_TRUE(p->isOrderedIn());
  EXPECT_TRUE(p->testAttribute(Qt::WA_TransparentForMouseEvents)) << "a shown window keeps its flags";
  const auto none = panels().inputShape(p->windowNumber());
  ASSERT_TRUE(none && *none);
  EXPECT_TRUE((*none)->empty()) << "no part of it takes the pointer";
}

// Each setting of the hints costs a slow link the server's answers: a shown panel gets them again only
// when a new placement changes them (every desktop or one), not when it is pinned where it shows.
TEST_F(FloatingPanelTest, ANewPlacementSetsTheHintsOnlyWhenTheyChange) {
  using Placement = FloatingPanel::Placement;
  auto p = make();
  p->orderFront();
  const std::uint32_t wid = p->windowNumber();
  ASSERT_EQ(panels().hintsSet(wid), 1);
  struct Row {
    const char* what;
    Placement placement;
    bool allDesktops;
    int hintsSet;
  };
  const Row rows[] = {
      {"pinned where it shows", Placement::pinned, false, 1},
      {"on every desktop", Placement::allDesktops, true, 2},
      {"the same again", Placement::allDesktops, true, 2},
      {"on the desktop shown now", Placement::currentDesktop, false, 3},
      {"pinned again", Placement::pinned, false, 3},
  };
  for (const Row& row : rows) {
    p->setPlacement(row.placement);
    EXPECT_EQ(panels().hintsSet(wid), row.hintsSet) << row.what;
    EXPECT_EQ(panels().hints(wid)->allDesktops, row.allDesktops) << row.what;
  }
  p->orderOut();
  p->setPlacement(Placement::allDesktops);
  EXPECT_EQ(panels().hintsSet(wid), 3) << "a hidden panel gets its hints as it shows";
  p->orderFront();
  EXPECT_TRUE(panels().hints(wid)->allDesktops);
}

TEST_F(FloatingPanelTest, LevelsOrderThePanelsAndOrderFrontRaisesWithinALevel) {
  auto menu = make(FloatingPanel::kPopUpLevel), a = make(), b = make(), cover = make(FloatingPanel::kCoverLevel);
  cover->orderFront();
  menu->orderFront();
  a->orderFront();
  b->orderFront();
  EXPECT_EQ(FloatingPanel::stackingOrder(), (std::vector<FloatingPanel*>{a.get(), b.get(), menu.get(), cover.get()}));
  a->orderFront();
  EXPECT_EQ(FloatingPanel::stackingOrder(), (std::vector<FloatingPanel*>{b.get(), a.get(), menu.get(), cover.get()}));
  b->setLevel(FloatingPanel::kGlideLevel);
  b->orderOut();
  EXPECT_EQ(FloatingPanel::stackingOrder(), (std::vector<FloatingPanel*>{a.get(), menu.get(), cover.get()}));
}

TEST_F(FloatingPanelTest, FadesRunOnTheClockAndCompleteAtTheirEnd) {
  auto p = make();
  p->setAlpha(0);
  p->orderFront();
  int done = 0;
  p->fadeTo(1, 0.2, [&] { ++done; });
  advance(0.1);
  EXPECT_NEAR(p->shownAlpha(), 0.5, 1e-6);
  EXPECT_NEAR(p->windowOpacity(), 0.5, 0.1);
  EXPECT_EQ(done, 0);
  advance(0.1);
  EXPECT_EQ(done, 1);
  EXPECT_DOUBLE_EQ(p->windowOpacity(), 1);

  // A fade-out orders the panel out at its end...
  bool out = false;
  p->fadeOut(0.15, [&] { out = true; });
  advance(0.14);
  EXPECT_TRUE(p->isOrderedIn());
  advance(0.01);
  EXPECT_TRUE(out);
  EXPECT_FALSE(p->isOrderedIn());

  // ...unless the panel was faded in again meanwhile; the first completion still runs.
  p->setAlpha(1);
  p->orderFront();
  int faded = 0;
  p->fadeOut(0.15, [&] { ++faded; });
  advance(0.05);
  p->fadeTo(1, 0.15);
  EXPECT_NEAR(p->shownAlpha(), 2.0 / 3, 1e-6) << "the new fade starts where the old one was";
  advance(0.2);
  EXPECT_EQ(faded, 1);
  EXPECT_TRUE(p->isOrderedIn());
}

TEST_F(FloatingPanelTest, WithoutACompositorOnlyThePaintedShapeShowsOpaquely) {
  panels().setCompositing(false);
  auto p = make();
  EXPECT_FALSE(p->testAttribute(Qt::WA_TranslucentBackground)) << "never a translucent window without a compositor";
  p->setAlpha(0.04);
  p->orderFront();
  EXPECT_TRUE((p->mask() & p->rect()).isEmpty()) << "an alpha of 0.05 or less shows nothing";
  p->setAlpha(0.06);
  EXPECT_EQ(p->mask(), QRegion(0, 0, 10, 10));
  EXPECT_DOUBLE_EQ(p->windowOpacity(), 1);

  // A fade keeps its timing: the shape goes when it crosses 0.05.
  p->setAlpha(1);
  p->fadeTo(0, 1);
  advance(0.9);
  EXPECT_FALSE(p->mask().isEmpty());
  advance(0.08);
  EXPECT_TRUE((p->mask() & p->rect()).isEmpty());

  // A compositor coming up gives the panel an alpha channel and its alpha as opacity.
  p->setAlpha(0.5);
  panels().setCompositing(true);
  EXPECT_TRUE(p->testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_TRUE(p->isOrderedIn());
  EXPECT_TRUE(p->mask().isEmpty());
  EXPECT_NEAR(p->windowOpacity(), 0.5, 0.01);
}

// A compositor that comes or goes makes a shown panel's window again. To the window manager that is a new
// window, which it may place on its own as it takes it (fluxbox and i3 do, at 0,0 or inside a frame of
// theirs): the panel asks for its place once more, as after a first show.
TEST_F(FloatingPanelTest, APanelMadeAgainForACompositorGoesBackWhereTheWindowManagerTookIt) {
  for (const bool composited : {false, true}) {
    SCOPED_TRACE(composited ? "a compositor came" : "the compositor went");
    panels().setCompositing(!composited);
    auto p = make();
    p->orderFront();
    const QRect placed = p->geometry();
    // The window manager's own place for the first window, answered once.
    p->move(0, 0);
    ASSERT_EQ(p->geometry(), placed);

    panels().setCompositing(composited);
    ASSERT_EQ(p->testAttribute(Qt::WA_TranslucentBackground), composited) << "made again";
    ASSERT_TRUE(p->isOrderedIn());
    p->move(0, 0);
    EXPECT_EQ(p->geometry(), placed);
    // Asked once: a move after that stands, as for any window the manager took.
    p->move(0, 0);
    EXPECT_EQ(p->geometry().topLeft(), QPoint(0, 0));
  }
}

}  // namespace
}  // namespace mosaro::host::testing
