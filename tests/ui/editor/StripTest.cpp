/*
 * Checks how a strip of preset thumbnails is laid out, scrolled and reordered by dragging. The
 * first tests call stripMove and thumbnailWidth directly with plain values. The others build a
 * real strip in a window, send it mouse, wheel or resize events and read the outcome from its list
 * and row. Clicks and drops arrive through callbacks that the fixture records in two vectors.
 * After a change, pump runs before the outcome of that change is read.
 */
#include <QApplication>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "ViewTesting.h"
#include "controller/MosaroController.h"
#include "json/Reader.h"
#include "ui/editor/EditorModel.h"
#include "ui/editor/PresetStrip.h"
#include "ui/kit/PresetDrawing.h"
#include "ui/views/ControllerData.h"

namespace mosaro::ui::test {
namespace {

// "P3" and the like, built by appending: g++ 12 at -O3 warns wrongly inside "literal" + std::string.
std::string numbered(std::string_view prefix, int i) {
  std::string out(prefix);
  out += std::to_string(i);
  return out;
}

// Each layout carries its id both as its first argument and in its options, so a test can name a
// preset by one short string. The order of ids is the order of the list.
std::vector<Layout> listOf(const std::vector<std::string>& ids) {
  std::vector<Layout> out;
  for (const std::string& id : ids) out.emplace_back(id, nullptr, LayoutOptions{.id = id});
  return out;
}

// Moves as the preset list does: remove at `from`, insert at `to` of the shortened list.
std::vector<std::string> moved(const std::vector<std::string>& ids, const ListMove& move) {
  // The item is copied before the erase, because erasing shifts what stands behind it. The minimum
  // keeps an insert place beyond the shortened list at its end. `from` must be a valid index, as
  // it is not checked.
  std::vector<std::string> out = ids;
  const std::string item = out[move.from];
  out.erase(out.begin() + static_cast<std::ptrdiff_t>(move.from));
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(std::min(move.to, out.size())), item);
  return out;
}

TEST(StripMove, MapsTheDropToTheWholeListByIdAtTheDrop) {
  // The whole list holds presets of two kinds; the strip shows A, B and C, x and y stand between.
  const std::vector<std::string> all{"A", "x", "B", "y", "C", "z"};
  // The place `to` counts among the shown presets without the dragged one. With A dragged, B and C
  // remain, so 0 is before B, 1 between them and 2 after C.
  const std::vector<std::string> shown{"A", "B", "C"};
  struct Case {
    const char* name;
    std::string dragged;
    std::size_t to;
    std::optional<std::vector<std::string>> result;
  };
  // A preset dropped behind another shown one lands directly after it, not directly before the
  // next. A to place 1 follows B: from 0, the list shortens to x B y C z, and inserting at 2 gives
  // x B A y C z. At place 0 there is none to follow, so it goes before the first shown.
  for (const Case& c : std::vector<Case>{
           {"the last to the front goes before the first shown", "C", 0, std::vector<std::string>{"C", "A", "x", "B", "y", "z"}},
           {"the first after the last goes right after the last shown", "A", 2, std::vector<std::string>{"x", "B", "y", "C", "A", "z"}},
           {"one place on", "A", 1, std::vector<std::string>{"x", "B", "A", "y", "C", "z"}},
           {"dropped where it was", "B", 1, std::nullopt},
           {"a preset no longer in the list", "Q", 0, std::nullopt},
       }) {
    SCOPED_TRACE(c.name);
    const std::optional<ListMove> move = stripMove(listOf(all), shown, c.dragged, c.to);
    // Stops the case when only one side has a value, so that both may be dereferenced below.
    ASSERT_EQ(move.has_value(), c.result.has_value());
    if (move) {
      EXPECT_EQ(moved(all, *move), *c.result);
    }
  }
  // The list changed while dragging: the indexes come from the list at the drop.
  const std::optional<ListMove> later = stripMove(listOf({"n", "A", "x", "B", "y", "C"}), shown, "C", 0);
  ASSERT_TRUE(later);
  EXPECT_EQ(moved({"n", "A", "x", "B", "y", "C"}, *later), (std::vector<std::string>{"n", "C", "A", "x", "B", "y"}));
  // The preset at the drop place is gone: nothing moves.
  EXPECT_EQ(stripMove(listOf({"A", "B"}), shown, "A", 2), std::nullopt);
}

// The width is the screen's width scaled to a height of 40: 1440 * 40 / 900 = 64. The result is
// held between 40 and 116, so 1000 by 2000 gives 40 instead of 20, and 10000 by 1000 gives 116
// instead of 400. A height of zero must not reach the division.
TEST(StripThumbnails, KeepTheScreensProportionWithinLimits) {
  EXPECT_DOUBLE_EQ(thumbnailWidth(1440, 900), 64);
  EXPECT_DOUBLE_EQ(thumbnailWidth(3440, 1415), 3440 * 40 / 1415.0);
  EXPECT_DOUBLE_EQ(thumbnailWidth(1000, 2000), 40);
  EXPECT_DOUBLE_EQ(thumbnailWidth(10000, 1000), 116);
  EXPECT_GT(thumbnailWidth(1440, 0), 40) << "a screen without height takes the usual proportion";
}

// A strip of presets "P0".."P<n-1>" in a window of the given width.
class Strip : public ViewFixture {
 protected:
  // Fills the configuration with presets whose name and id are equal, then shows them with P0
  // selected. The entries point into the configuration's layouts, so these must stay in place
  // while the entries are in use. The strip belongs to the window and goes when the window is
  // reset.
  void make(int count, int width) {
    std::vector<Json> presets;
    for (int i = 0; i < count; ++i) presets.push_back(Scenario::preset(numbered("P", i), numbered("P", i), {{"org.mail"}}));
    start(presets);
    data = std::make_unique<ControllerData>(s.c());
    strip = new PresetStrip(data.get(), window.get());
    std::vector<PresetStrip::Entry> entries;
    for (const Layout& preset : s.c().config.layouts) entries.push_back({&preset, 64});
    strip->setContent(entries, std::string("P0"), [this](const std::string& id) { selected.push_back(id); },
                      [this](const std::string& dragged, const std::vector<std::string>& shown, std::size_t to) {
                        drops.push_back({dragged, shown, to});
                      },
                      nullptr);
    window->resize(width, PresetStrip::kHeight);
    showWindow();
    pump(s);
  }

  // What the drop callback was given: the dragged id, the ids shown at that time, and the place
  // among them. These are the values stripMove takes beside the whole list.
  struct Drop {
    std::string dragged;
    std::vector<std::string> shown;
    std::size_t to;
  };
  std::unique_ptr<ControllerData> data;
  PresetStrip* strip = nullptr;
  std::vector<std::string> selected;
  std::vector<Drop> drops;
};

TEST_F(Strip, AClickSelectsAndADragReportsThePlaceAfterTheDrop) {
  make(4, 900);
  StripItem* last = strip->item("P3");
  ASSERT_NE(last, nullptr);
  click(s, last);
  EXPECT_EQ(selected, std::vector<std::string>{"P3"});

  // Dragged from its middle to the left of the first thumbnail.
  StripRow* row = strip->list()->row();
  const QPoint start = last->rect().center();
  QTest::mousePress(last, Qt::LeftButton, {}, start);
  QTest::mouseMove(last, start + QPoint(2, 0));
  EXPECT_FALSE(row->dragging()) << "not before the drag distance";
  QTest::mouseMove(last, start + QPoint(-60, 0));
  ASSERT_TRUE(row->dragging());
  ASSERT_NE(row->floatingPicture(), nullptr);
  // Sixty pixels left is not far enough to pass P2, so the place is still 3, behind the three
  // others.
  EXPECT_EQ(row->dropPlace(), 3u);
  // Positions are relative to the dragged item, so its own x is subtracted to reach the first
  // thumbnail. The extra 10 pixels put the pointer left of that thumbnail's middle, which makes
  // the place 0 instead of 1.
  QTest::mouseMove(last, start - QPoint(last->x() + 10, 0));
  EXPECT_EQ(row->dropPlace(), 0u) << "past every centre";
  QTest::mouseRelease(last, Qt::LeftButton, {}, start - QPoint(last->x() + 10, 0));
  pump(s);
  EXPECT_FALSE(row->dragging());
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].dragged, "P3");
  EXPECT_EQ(drops[0].shown, (std::vector<std::string>{"P0", "P1", "P2", "P3"}));
  EXPECT_EQ(drops[0].to, 0u);
  EXPECT_EQ(selected.size(), 1u) << "a drag is not a click";
  EXPECT_EQ(last->pos(), QPoint(3 * (StripItem::kWidth + StripRow::kSpacing), 0)) << "back in its place until the list moves";
}

TEST_F(Strip, ADragStartedOnTheThumbnailPictureFollowsThePointerThroughTheWindow) {
  make(4, 900);
  StripItem* last = strip->item("P3");
  ASSERT_NE(last, nullptr);
  StripRow* row = strip->list()->row();
  // Events sent to the window's handle let Qt choose the widget that receives them. Sending them
  // to the item, as the test above does, would bypass that choice and the picture lying on top.
  QWindow* handle = window->windowHandle();
  // Through the window, as the pointer does: the press lands on the preset's picture, which the item
  // hides while it is dragged.
  const QPoint onPicture(StripItem::kWidth / 2, 26);
  // Makes sure the press really hits the picture. If the layout moved it away from this point, the
  // test would otherwise pass without trying the case it is for.
  const std::vector<kit::PresetDrawing*> pictures = below<kit::PresetDrawing>(last);
  ASSERT_EQ(pictures.size(), 1u);
  ASSERT_TRUE(pictures[0]->geometry().contains(onPicture));
  const QPoint start = last->mapTo(window.get(), onPicture);
  QTest::mousePress(handle, Qt::LeftButton, {}, start);
  QTest::mouseMove(handle, start + QPoint(-60, 0));
  ASSERT_TRUE(row->dragging());
  // Ten pixels from the window's left edge, at the height of the press. The coordinates here are
  // the window's, not the item's.
  const QPoint end(10, start.y());
  QTest::mouseMove(handle, end);
  EXPECT_EQ(row->dropPlace(), 0u) << "the moves after the first reach the drag";
  QTest::mouseRelease(handle, Qt::LeftButton, {}, end);
  pump(s);
  EXPECT_FALSE(row->dragging()) << "the release ends the drag";
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].dragged, "P3");
  EXPECT_EQ(drops[0].to, 0u);
}

TEST_F(Strip, ADragWhosePresetGoesEndsWithoutADrop) {
  make(3, 900);
  StripItem* first = strip->item("P0");
  QTest::mousePress(first, Qt::LeftButton, {}, first->rect().center());
  // Eighty pixels are enough to start the drag, which the next check requires before the content
  // changes.
  QTest::mouseMove(first, first->rect().center() + QPoint(80, 0));
  ASSERT_TRUE(strip->list()->row()->dragging());
  std::vector<PresetStrip::Entry> entries;
  for (const Layout& preset : s.c().config.layouts) {
    if (preset.id != "P0") entries.push_back({&preset, 64});
  }
  // The new content arrives while the button is still down and lacks the dragged preset. The row
  // has to give up the drag by itself, since no release is sent, and the item can no longer be
  // found by its id.
  strip->setContent(entries, std::nullopt, nullptr, nullptr, nullptr);
  pump(s);
  EXPECT_FALSE(strip->list()->row()->dragging());
  EXPECT_EQ(strip->item("P0"), nullptr);
  EXPECT_TRUE(drops.empty());
}

TEST_F(Strip, FadesShowWhereMorePresetsLieBeyondTheEdge) {
  make(3, 900);
  EXPECT_EQ(strip->list()->fades(), std::make_pair(false, false)) << "a strip that fits";

  s.c().config.layouts.clear();
  // Resetting the window also deletes the strip that make built, so the member is set to a new one
  // below before it is used again.
  window.reset(new QWidget());
  drops.clear();
  std::vector<PresetStrip::Entry> entries;
  for (int i = 0; i < 12; ++i) {
    s.c().config.layouts.emplace_back(numbered("Q", i), nullptr, LayoutOptions{.id = numbered("Q", i)});
  }
  strip = new PresetStrip(data.get(), window.get());
  // Pointers are collected only after all twelve presets have been added, because adding to the
  // list may move its elements.
  for (const Layout& preset : s.c().config.layouts) entries.push_back({&preset, 64});
  strip->setContent(entries, std::nullopt, nullptr, nullptr, nullptr);
  window->resize(700, PresetStrip::kHeight);
  strip->resize(700, PresetStrip::kHeight);
  showWindow();
  pump(s);
  StripList* list = strip->list();
  ASSERT_GT(list->maxOffset(), 0);
  // The pair tells whether the left and the right edge fade. At offset 0 nothing is hidden on the
  // left, in the middle both sides hide something, and at the largest offset only the left does.
  EXPECT_EQ(list->fades(), std::make_pair(false, true)) << "at the start: more on the right";
  list->scrollTo(list->maxOffset() / 2);
  EXPECT_EQ(list->fades(), std::make_pair(true, true));
  list->scrollTo(list->maxOffset());
  EXPECT_EQ(list->fades(), std::make_pair(true, false));
  // The fade has a fixed length, so its share of the list shrinks as the list gets wider.
  EXPECT_NEAR(list->fadeFraction(), StripList::kFade / list->width(), 1e-9);
  // An angle delta of 120 is one wheel notch away from the user. From the far end it must lower
  // the offset.
  QWheelEvent wheel(QPointF(10, 10), list->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(list, &wheel);
  EXPECT_LT(list->offset(), list->maxOffset()) << "the wheel scrolls it back";
}

// The editor lays the strip out narrow first: the selected preset shown then stays shown whole, at the
// start of the list when it is the first, once the strip has its width.
TEST_F(Strip, ThePresetRevealedAtAPassingWidthIsShownWholeAtTheNext) {
  struct Case {
    const char* name;
    const char* selected;
    bool atStart;
  };
  make(12, 900);
  // Both cases share these entries, which stay valid because the layouts are not changed after
  // make. Only the window and the strip are built anew.
  std::vector<PresetStrip::Entry> entries;
  for (const Layout& preset : s.c().config.layouts) entries.push_back({&preset, 64});
  for (const Case& c : std::vector<Case>{{"the first preset", "P0", true}, {"the last preset", "P11", false}}) {
    SCOPED_TRACE(c.name);
    window.reset(new QWidget());
    strip = new PresetStrip(data.get(), window.get());
    window->resize(150, PresetStrip::kHeight);
    strip->resize(150, PresetStrip::kHeight);
    showWindow();
    pump(s);
    // The selection is set while the strip is 150 wide and no preset is selected again afterwards.
    // An offset worked out for that width must therefore be corrected by the resize to 700.
    strip->setContent(entries, std::string(c.selected), nullptr, nullptr, nullptr);
    window->resize(700, PresetStrip::kHeight);
    strip->resize(700, PresetStrip::kHeight);
    pump(s);
    const StripList* list = strip->list();
    const StripItem* item = strip->item(c.selected);
    ASSERT_NE(item, nullptr);
    // Item positions count from the start of the row, so the visible part runs from the offset to
    // the offset plus the list's width. Both edges of the item must lie inside it.
    EXPECT_GE(item->x(), list->offset());
    EXPECT_LE(item->x() + item->width(), list->offset() + list->width());
    if (c.atStart) {
      EXPECT_EQ(list->offset(), 0);
      EXPECT_FALSE(list->fades().first) << "nothing faded at the left of the first preset";
    }
  }
}

}  // namespace
}  // namespace mosaro::ui::test
