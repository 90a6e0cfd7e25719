/*
 * Tests toast cards from arithmetic to pixels. The layout tests call layOutCard and
 * layOutOptionRow with text heights that are fixed, so each frame can be worked out by hand; they
 * rest on margins of 14 around a column 312 wide. The widget tests then run the option list and
 * the timer bar, sending them mouse and wheel events and moving the virtual clock, and read back
 * rows, layers, paint events and pixels.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QPainter>

#include "Overlays/PanelPalette.h"
#include "Overlays/Toasts/CardLayout.h"
#include "Overlays/Toasts/CardParts.h"
#include "Overlays/Toasts/Glyphs.h"
#include "Overlays/Toasts/TimerBar.h"
#include "PanelTestSupport.h"
#include "common/Concat.h"

namespace mosaro::host::testing {
namespace {

// Title lines 20 high, bodies 35, whatever the width.
class FixedHeights : public TextMeasure {
 public:
  double titleHeight(const std::string&, double width) const override {
    widths.push_back(width);
    return 20;
  }
  double bodyHeight(const std::string&, double width, bool) const override {
    widths.push_back(width);
    return 35;
  }
  // Every width asked for, in the order of the calls; mutable because the measuring methods are
  // const.
  mutable std::vector<double> widths;
};

ToastCard card(std::function<void(ToastCard&)> edit) {
  ToastCard c;
  // Without a close button the texts keep the full column, so a row that wants one has to ask for
  // it.
  c.closable = false;
  edit(c);
  return c;
}

std::vector<CardControl> buttons(int n) {
  std::vector<CardControl> out;
  for (int i = 0; i < n; ++i) out.push_back({text::concat("b", std::to_string(i)), text::concat("Button ", std::to_string(i))});
  return out;
}

using Kind = CardButtonKind;
using B = CardLayout::Button;

TEST(CardLayoutTest, PartsStackDownTheCard) {
  struct Row {
    const char* name;
    ToastCard card;
    bool timed;
    // Written as a sum of the parts from top to bottom, so that a wrong height can be traced to
    // one of them.
    double height;
    std::function<void(const CardLayout&)> check;
  };
  const Row rows[] = {
      {"body only", card([](ToastCard& c) { c.text = "Body"; }), false, 35 + 28,
       [](const CardLayout& l) {
         EXPECT_EQ(*l.body, QRectF(14, 14, 312, 35));
         EXPECT_FALSE(l.close || l.badge || l.title || l.timer);
       }},
      {"icon, title, body and close button",
       card([](ToastCard& c) {
         c.icon = "clock";
         c.title = "Title";
         c.text = "Body";
         c.closable = true;
       }),
       false, 14 + 20 + 2 + 35 + 14,
       [](const CardLayout& l) {
         // The text column starts at 14 + 30 + 10 = 54, beside the badge. Of the 312, the badge
         // and its gap take 40 and the close button 26, which leaves 246.
         EXPECT_EQ(*l.badge, QRectF(14, 14, 30, 30));
         EXPECT_EQ(*l.title, QRectF(54, 14, 246, 20));
         EXPECT_EQ(*l.body, QRectF(54, 36, 246, 35));
         EXPECT_EQ(*l.close, QRectF(310, 11, 20, 20));
       }},
      {"texts shorter than the badge", card([](ToastCard& c) {
         // The title ends at 34 but the badge at 44, so the button is placed 12 below the badge,
         // at 56.
         c.icon = "shield";
         c.title = "Title";
         c.buttons = buttons(1);
       }),
       false, 44 + 12 + 34 + 14, [](const CardLayout& l) { EXPECT_EQ(l.buttons, (std::vector<B>{{0, QRectF(14, 56, 312, 34), Kind::main}})); }},
      {"two buttons", card([](ToastCard& c) { c.buttons = buttons(2); }), false, 14 + 12 + 34 + 14,
       [](const CardLayout& l) {
         // Two buttons share one line with 8 between them: (312 - 8) / 2 = 152, and the second
         // starts at 14 + 152 + 8 = 174. Without texts the line begins at 14 + 12 = 26.
         EXPECT_EQ(l.buttons, (std::vector<B>{{0, QRectF(14, 26, 152, 34), Kind::main}, {1, QRectF(174, 26, 152, 34), Kind::plain}}));
       }},
      {"three buttons", card([](ToastCard& c) { c.buttons = buttons(3); }), false, 72 + 32 + 14,
       [](const CardLayout& l) {
         // From three on, the main button has a line of its own, 34 high, and the others follow in
         // pairs 32 high, at 26 + 34 + 12 = 72.
         EXPECT_EQ(l.buttons, (std::vector<B>{{0, QRectF(14, 26, 312, 34), Kind::main},
                                             {1, QRectF(14, 72, 152, 32), Kind::plain},
                                             {2, QRectF(174, 72, 152, 32), Kind::quiet}}));
       }},
      {"four buttons", card([](ToastCard& c) { c.buttons = buttons(4); }), false, 116 + 32 + 14,
       [](const CardLayout& l) {
         ASSERT_EQ(l.buttons.size(), 4u);
         // The fourth has no partner, so it takes the whole width on the next line, at 72 + 32 +
         // 12 = 116.
         EXPECT_EQ(l.buttons[3], (B{3, QRectF(14, 116, 312, 32), Kind::plain}));
       }},
      {"options with and without subtitle", card([](ToastCard& c) {
         // A row is 46 high with a subtitle and 40 without, 86 together.
         c.options = {{"a", "A", "sub", {}, false}, {"b", "B", "", {}, true}};
       }),
       false, 26 + 86 + 14, [](const CardLayout& l) { EXPECT_EQ(*l.options, QRectF(14, 26, 312, 86)); }},
      {"more options than fit: the list scrolls", card([](ToastCard& c) {
         // Eleven rows of 46 would need 506, so the list stops at its limit of 460.
         c.options.assign(11, ToastOption{"a", "A", "sub", {}, false});
       }),
       false, 26 + 460 + 14, [](const CardLayout& l) { EXPECT_EQ(*l.options, QRectF(14, 26, 312, 460)); }},
      {"picture", card([](ToastCard& c) { c.picture = {{platform::Rect::make(0, 0, 1, 1), 0}}; }), false, 26 + 64 + 14,
       [](const CardLayout& l) { EXPECT_EQ(*l.picture, QRectF(14, 26, 312, 64)); }},
      {"tick box under a button", card([](ToastCard& c) {
         // The button ends at 26 + 34 = 60, and the box follows 12 below it.
         c.buttons = buttons(1);
         c.check = CardControl{"never", "Don't ask again"};
       }),
       false, 72 + 18 + 14, [](const CardLayout& l) { EXPECT_EQ(*l.tickBox, QRectF(14, 72, 312, 18)); }},
      {"timer", card([](ToastCard& c) { c.text = "Body"; }), true, 49 + 12 + 3 + 14,
       [](const CardLayout& l) { EXPECT_EQ(*l.timer, QRectF(14, 61, 312, 3)); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The measure is a temporary that lasts until the end of this statement, which covers the
    // whole layout.
    const CardLayout layout = layOutCard(row.card, row.timed, FixedHeights());
    EXPECT_DOUBLE_EQ(layout.height, row.height);
    row.check(layout);
  }
}

// The room of a small screen shortens the option list alone, never below one row; a card that fits is
// left as it is.
TEST(CardLayoutTest, AListOfOptionsShortensToTheScreensRoom) {
  const ToastCard many = card([](ToastCard& c) {
    c.options.assign(11, ToastOption{"a", "A", "sub", {}, false});
    c.buttons = buttons(1);
  });
  struct Row {
    const char* name;
    double room, list, height;
  };
  // Everything but the list takes 26 + 12 + 34 + 14 = 86. A room of 300 leaves the list 214. A
  // room of 100 would leave 14, so the list keeps one row of 46 and the card grows to 132, beyond
  // its room.
  const Row rows[] = {
      {"room enough", 1000, 460, 26 + 460 + 12 + 34 + 14},
      {"room for a shorter list", 300, 300 - 86, 300},
      {"too little room keeps one row", 100, 46, 26 + 46 + 12 + 34 + 14},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CardLayout l = layOutCard(many, false, FixedHeights(), row.room);
    EXPECT_EQ(*l.options, QRectF(14, 26, 312, row.list));
    ASSERT_EQ(l.buttons.size(), 1u);
    EXPECT_DOUBLE_EQ(l.buttons[0].frame.top(), 26 + row.list + 12) << "the button follows the list";
    EXPECT_DOUBLE_EQ(l.height, row.height);
  }
}

TEST(CardLayoutTest, TextsAreMeasuredAtTheirColumnWidth) {
  FixedHeights heights;
  layOutCard(card([](ToastCard& c) {
               c.title = "T";
               c.text = "B";
               c.icon = "check";
               c.closable = true;
             }),
             false, heights);
  // Title and body are measured at the width they are drawn at; another width would break the
  // lines differently and reserve the wrong height.
  EXPECT_EQ(heights.widths, (std::vector<double>{246, 246}));
  heights.widths.clear();
  layOutCard(card([](ToastCard& c) { c.text = "B"; }), false, heights);
  EXPECT_EQ(heights.widths, std::vector<double>{312});
}

TEST(CardLayoutTest, OptionRowsCentreTheirLabelsAndLeaveRoomForTheCheck) {
  const OptionRowLayout two = layOutOptionRow({"a", "A", "sub", {}, false}, 312);
  EXPECT_DOUBLE_EQ(two.height, 46);
  EXPECT_EQ(two.title, QRectF(70, 7.5, 232, 17));
  EXPECT_EQ(*two.subtitle, QRectF(70, 25.5, 232, 14));
  EXPECT_FALSE(two.check);
  const OptionRowLayout one = layOutOptionRow({"b", "B", "", {}, true}, 312);
  // One label is centred in the row: (40 - 17) / 2 = 11.5. The check takes 16 and a gap of 10 from
  // the title's 232, which leaves 206.
  EXPECT_DOUBLE_EQ(one.height, 40);
  EXPECT_EQ(one.title, QRectF(70, 11.5, 206, 17)) << "26 narrower when chosen";
  EXPECT_EQ(*one.check, QRectF(286, 12, 16, 16));
}

TEST(CardLayoutTest, RealTextsWrapAtTheColumn) {
  // Measures with the fonts at hand, so apart from the single body line the checks only compare
  // heights.
  const TextMeasure real;
  const std::string one = "Short";
  const double line = real.bodyHeight(one, 312, true);
  EXPECT_DOUBLE_EQ(line, 18) << "one line of 17.5 points, rounded up";
  const std::string many(400, 'x');
  EXPECT_GT(real.bodyHeight(text::concat("word ", std::string(60, 'w'), " ", std::string(60, 'w'), " word"), 120, true), line);
  EXPECT_GT(real.titleHeight(one, 312), 0);
}

TEST(GlyphsTest, NamesAreComparedExactly) {
  for (const char* name : {"desktop", "display", "resize", "arranged", "check", "clock", "shield", "close"})
    EXPECT_TRUE(Glyphs::path(name)) << name;
  // A different case, a trailing blank, an empty name and a plural must each fail to match.
  for (const char* name : {"Check", "close ", "", "clocks", "monitor"}) EXPECT_FALSE(Glyphs::path(name)) << name;
  EXPECT_EQ(*Glyphs::path("desktop"), *Glyphs::path("display"));
  EXPECT_EQ(Glyphs::path("check")->boundingRect(), QRectF(3, 4.5, 10, 7.5));
}

TEST(TilesTest, TilesTakeTheirShareAndTheirTintOrTheGroupFill) {
  // Half of 200 starts at 10 + 100 = 110; the inset of 1 on each side then gives x 111, width 98
  // and height 38.
  EXPECT_EQ(tileRect({platform::Rect::make(0.5, 0, 0.5, 1), 1}, QRectF(10, 10, 200, 40), 1), QRectF(111, 11, 98, 38));
  TilesPicture picture({{platform::Rect::make(0, 0, 0.5, 1), 2}, {platform::Rect::make(0.5, 0, 0.5, 1), 7}}, nullptr);
  picture.resize(312, 64);
  const QImage image = picture.grab().toImage();
  // The halves meet at x 156, so 80 and 230 lie well inside one tile each.
  EXPECT_EQ(image.pixelColor(80, 32), PanelPalette::tints()[2].resolve(Appearance::light));
  EXPECT_EQ(image.pixelColor(230, 32), PanelPalette::group().resolve(Appearance::light)) << "tint 7 is no tint";
}

class OptionListTest : public PanelTest {};

std::vector<ToastOption> numberedOptions(int count) {
  std::vector<ToastOption> out;
  for (int i = 0; i < count; ++i) {
    // Even numbers get a subtitle and are 46 high, odd ones 40, so each pair takes 86 and a row 43
    // on average.
    out.push_back({text::concat("o", std::to_string(i)), text::concat("Preset ", std::to_string(i)), i % 2 ? "" : "sub",
                   {}, false});
  }
  return out;
}

// Sends a release without a press before it, straight to the widget's centre. sendEvent returns
// only after the event was handled, so the choice can be checked right away.
void releaseIn(QWidget* widget) {
  const QPointF inside(widget->width() / 2.0, widget->height() / 2.0);
  QMouseEvent up(QEvent::MouseButtonRelease, inside, widget->mapToGlobal(inside), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &up);
}

TEST_F(OptionListTest, ThousandsOfOptionsScrollThroughAFewRowsAndEachCanBeChosen) {
  std::vector<std::string> chosen;
  const auto options = numberedOptions(20000);
  OptionList list(options, 312, [&](const std::string& id) { chosen.push_back(id); }, nullptr);
  EXPECT_EQ(list.height(), 460);
  ASSERT_TRUE(list.scrollBar());
  // At the top, ten rows fill 430 of the 460 and an eleventh is cut by the lower edge; the twelfth
  // allows for a row cut at each end.
  EXPECT_LE(list.rows().size(), 12u) << "rows only for the options in view";
  EXPECT_EQ(list.rows().front()->option().id, "o0");
  EXPECT_EQ(list.rows().front()->y(), 0);

  // In the middle: the rows follow each other without a gap, the first one cut by the top edge.
  list.scrollBar()->setValue(10000 * 43 + 20);
  const auto middle = list.rows();
  ASSERT_FALSE(middle.empty());
  // The 10000 options before this one are 5000 pairs of 86, so it starts at 430000, and the list
  // is scrolled 20 further than that.
  EXPECT_EQ(middle.front()->option().id, "o10000");
  EXPECT_EQ(middle.front()->y(), -20);
  for (std::size_t i = 1; i < middle.size(); ++i) {
    EXPECT_EQ(middle[i]->y(), middle[i - 1]->y() + middle[i - 1]->height());
    EXPECT_EQ(middle[i]->option().id, text::concat("o", std::to_string(10000 + i)));
  }
  // QRect::bottom() is the last pixel inside, so a row flush with the view ends at the height
  // minus 1.
  EXPECT_GE(middle.back()->geometry().bottom(), list.height() - 1) << "the view is filled";
  releaseIn(middle[1]);

  list.scrollBar()->setValue(list.scrollBar()->maximum());
  // The rows are asked for again after scrolling, because a widget from the earlier list may now
  // show another option.
  const auto last = list.rows();
  EXPECT_EQ(last.back()->option().id, "o19999");
  EXPECT_EQ(last.back()->geometry().bottom(), list.height() - 1) << "the last row ends at the bottom";
  releaseIn(last.back());
  EXPECT_EQ(chosen, (std::vector<std::string>{"o10001", "o19999"})) << "a reused row reports the option it shows";

  // The wheel scrolls too (a row leaves the wheel to the list).
  list.scrollBar()->setValue(0);
  // An angle of -120 is one notch of a usual wheel, turned towards the user, which scrolls down.
  QWheelEvent wheel(QPointF(10, 10), list.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&list, &wheel);
  EXPECT_GT(list.scrollBar()->value(), 0);
}

TEST_F(OptionListTest, ANameWithLineBreaksIsDrawnOnItsOneLine) {
  // A preset named by hand may hold line breaks; its row still draws one line, each break as a blank.
  const auto picture = [](const std::string& title) {
    // Draws a single row to an image, so that two titles are compared pixel by pixel and a second
    // line or a stray symbol would show up.
    OptionRow row({"o", title, "screen", {}, false}, false, 312, nullptr, nullptr);
    return row.grab().toImage();
  };
  const struct {
    const char* name;
    std::string title;
    // Each break character becomes one blank, so a carriage return with a line feed leaves two.
    std::string drawnAs;
  } rows[] = {
      {"line feed", "Line one\nLine two", "Line one Line two"},
      {"carriage return and line feed", "Line one\r\nLine two", "Line one  Line two"},
      {"line separator", "Line one\u2028Line two", "Line one Line two"},
      {"paragraph separator", "Line one\u2029Line two", "Line one Line two"},
  };
  for (const auto& row : rows) EXPECT_EQ(picture(row.title), picture(row.drawnAs)) << row.name;
}

TEST_F(OptionListTest, AListThatFitsShowsEveryRowWithoutAScrollBar) {
  const auto options = numberedOptions(10);  // 5 × 46 + 5 × 40 = 430
  OptionList list(options, 312, nullptr, nullptr);
  EXPECT_EQ(list.height(), 430);
  // 430 is within the limit of 460, so every row gets a widget and nothing needs scrolling.
  EXPECT_FALSE(list.scrollBar());
  ASSERT_EQ(list.rows().size(), 10u);
  EXPECT_EQ(list.rows().back()->option().id, "o9");
  EXPECT_EQ(list.rows().back()->width(), 312);
}

class TimerBarTest : public PanelTest {};

TEST_F(TimerBarTest, RunsHoldsAndRunsAgainFromTheNewFraction) {
  TimerBar bar(QRect(0, 0, 300, 3), nullptr);
  EXPECT_DOUBLE_EQ(bar.fill().presentation().bounds.width(), 300) << "full at first";
  // Starts at half of 300 and shrinks to nothing in 2 s. The model holds the final width 0 at
  // once, while the presentation shows the 150 of the moment.
  bar.run(0.5, 2);
  const auto* run = bar.fill().animation("run");
  ASSERT_TRUE(run);
  EXPECT_EQ(run->keyPath, "bounds.size.width");
  EXPECT_EQ(run->timing, layers::TimingFunction::linear());
  EXPECT_DOUBLE_EQ(bar.fill().model().bounds.width(), 0);
  EXPECT_DOUBLE_EQ(bar.fill().presentation().bounds.width(), 150);
  advance(1);
  EXPECT_DOUBLE_EQ(bar.fill().presentation().bounds.width(), 75);
  // Replaces the animation with the width it had reached, so the 5 s that follow change nothing.
  bar.hold();
  EXPECT_TRUE(bar.fill().animations().empty());
  advance(5);
  EXPECT_DOUBLE_EQ(bar.fill().presentation().bounds.width(), 75) << "held";
  bar.run(0.1, 1);
  EXPECT_DOUBLE_EQ(bar.fill().presentation().bounds.width(), 30) << "from the new fraction, not the held width";
  // Fractions outside 0 to 1 are clamped: 2 counts as the full 300 and -1 as empty.
  bar.run(2, 1);
  EXPECT_DOUBLE_EQ(bar.fill().presentation().bounds.width(), 300);
  bar.run(-1, 1);
  EXPECT_DOUBLE_EQ(bar.fill().presentation().bounds.width(), 0);
  advance(1);
  EXPECT_TRUE(bar.fill().animations().empty());
}

TEST_F(TimerBarTest, PaintsOnlyWhenItsShownWidthChangesByAPixel) {
  TimerBar bar(QRect(0, 0, 300, 3), nullptr);
  int paints = 0;
  int overlaps = 0;
  // Watches the bar's paint events, counting them and those whose region touches the one before.
  struct Counter : QObject {
    int* n;
    int* overlapping;
    QRegion last;
    Counter(int* count, int* overlaps) : n(count), overlapping(overlaps) {}
    bool eventFilter(QObject*, QEvent* e) override {
      // Returning false passes the event on, so the bar still paints itself while it is watched.
      if (e->type() != QEvent::Paint) return false;
      ++*n;
      // A paint over pixels the last one sent makes the toolkit wait for the server first.
      const QRegion now = static_cast<QPaintEvent*>(e)->region();
      if (now.intersects(last)) ++*overlapping;
      last = now;
      return false;
    }
  } counter(&paints, &overlaps);
  bar.installEventFilter(&counter);
  bar.show();
  // Lets the first paint after show() happen. It covers the whole bar, so the counts and the last
  // region are reset before the run starts.
  advance(0);
  paints = 0;
  counter.last = QRegion();
  bar.run(1, 30);  // 10 pixels a second
  // 900 frames are 15 s, which use up 150 of the 300 pixels.
  for (int frame = 1; frame <= 15 * 60; ++frame) advance(1.0 / 60);
  EXPECT_EQ(bar.shownPixels(), 150);
  // One second more than the rest of the run needs, so that rounded frame times cannot leave it
  // short of the end.
  for (int frame = 1; frame <= 16 * 60; ++frame) advance(1.0 / 60);
  EXPECT_EQ(bar.shownPixels(), 0);
  // 300 pixels given up one at a time allow 300 paints, with 2 to spare.
  EXPECT_LE(paints, 300 + 2) << "once per pixel, not once per frame (1860 frames)";
  EXPECT_GE(paints, 30) << "it did follow the count-down";
  EXPECT_EQ(overlaps, 0) << "each paint covers only the columns given up since the last";
  paints = 0;
  bar.hold();
  advance(5);
  EXPECT_EQ(paints, 0) << "an empty, held bar rests";

  bar.run(0.5, 10);
  // Taken before the clock moves, so the fill still ends at pixel 150, between the two that are
  // read.
  const QImage half = bar.grab().toImage();
  EXPECT_EQ(half.pixelColor(140, 1), PanelPalette::faint().current()) << "filled up to the middle";
  EXPECT_EQ(half.pixelColor(160, 1), PanelPalette::line().current()) << "the bare track beyond";
}

}  // namespace
}  // namespace mosaro::host::testing
