/*
 * Runs hint cards by two routes: the fixture's own Hints, shown directly with known texts, and the
 * shared Hints that the C functions fill from JSON. Both hand out a HintPanel, whose frame,
 * button, mask and drawing the tests then read. Time is virtual, so fades and the time-out pass
 * only in advance(), and a faded panel is destroyed only once its pending deletion has run.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <functional>

#include "Engine/MosaroInterface.h"
#include "Overlays/Toasts/Hints.h"
#include "Overlays/Toasts/KeyCaps.h"
#include "PanelTestSupport.h"

namespace mosaro::host::testing {
namespace {

class HintsTest : public PanelTest {
 protected:
  // The engine reports events to EventSink, whose take() hands over what has gathered and leaves
  // it empty for the next check.
  HintsTest() { mosaro_init(&EventSink::callback); }
  ~HintsTest() override {
    // Both routes are hidden and a second of virtual time passes first, so that a fade still
    // running ends before the callback is withdrawn.
    hints.hide();
    Hints::shared().hide();
    advance(1);
    mosaro_init(nullptr);
  }
  // Returns the panel now current, which is the earlier one if the id is already shown. The
  // pointer does not own the panel, so tests that outlive a card hold it in a QPointer.
  HintPanel* show(const std::string& id, platform::Point at = {400, 300}, const std::string& text = "Hold {key} to snap.") {
    hints.show(platform, id, text, std::string("⌥"), "1 of 3", "Got it", at);
    return hints.panel();
  }

  Hints hints;
};

TEST_F(HintsTest, TheSameIdKeepsItsCardPlaceAndTimeAndAnotherReplacesIt) {
  HintPanel* first = show("a", {400, 300});
  const Rect place = first->frame();
  // The card starts 27.5 left of the pointer and 14 below it, here at (372.5, 314).
  EXPECT_EQ(place.origin, (platform::Point{400 - 27.5, 300 + 14})) << "the nib's tip under the pointer";
  EXPECT_DOUBLE_EQ(place.size.width, 210);
  advance(4);
  EXPECT_EQ(show("a", {900, 700}), first);
  EXPECT_EQ(first->frame(), place);
  // 4 + 3.99 s is just short of 8, and the last 0.01 s reaches it; had the second show at 4 s
  // restarted the time, the card would stay until 12 s.
  advance(3.99);
  EXPECT_EQ(hints.panel(), first);
  advance(0.01);
  EXPECT_FALSE(hints.panel()) << "8 s after it first showed";

  // A QPointer turns null when Qt destroys the panel, which tells destruction from mere hiding.
  QPointer<HintPanel> old = show("b");
  HintPanel* other = show("c");
  EXPECT_NE(old.data(), other);
  EXPECT_TRUE(old->isOrderedIn()) << "the old hint fades out";
  // The fade needs the virtual clock, the destruction needs deleted(); without both the old panel
  // would still exist.
  advance(0.12);
  deleted();
  EXPECT_FALSE(old);
  EXPECT_EQ(hints.panel(), other);
  EXPECT_EQ(other->level(), FloatingPanel::kPopUpLevel);
}

TEST_F(HintsTest, OnlyAPressOfTheShownHintReportsOnce) {
  mosaro_show_hint(R"({"id": "h1", "text": "Drag with {key}", "key": "⌥", "counter": "1 of 2", "button": "OK", "x": 300, "y": 200})");
  HintPanel* p = Hints::shared().panel();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->button()->text(), "OK");
  p->button()->click();
  // The second click meets a hint that was already answered, so only one event may arrive.
  p->button()->click();
  EXPECT_EQ(EventSink::take(), std::vector<std::string>{R"({"type":"hint","id":"h1"})"});
  EXPECT_FALSE(Hints::shared().panel());

  // The fading old hint's button does nothing to the new one.
  mosaro_show_hint(R"({"id": "h2"})");
  QPointer<HintPanel> old = Hints::shared().panel();
  mosaro_show_hint(R"({"id": "h3"})");
  // The old panel is still alive because no time has passed for its fade, so its press can be
  // tried while h3 is the current hint.
  old->pressed();
  EXPECT_TRUE(EventSink::take().empty());
  ASSERT_TRUE(Hints::shared().panel());
  EXPECT_EQ(Hints::shared().panel()->id(), "h3");

  // The time-out and hiding say nothing; bad JSON shows nothing.
  advance(8);
  EXPECT_FALSE(Hints::shared().panel());
  mosaro_show_hint(R"({"id": "h4"})");
  mosaro_hide_hint();
  EXPECT_FALSE(Hints::shared().panel());
  // An array instead of an object, no text at all, and JSON that breaks off.
  mosaro_show_hint("[1]");
  mosaro_show_hint(nullptr);
  mosaro_show_hint("{");
  EXPECT_FALSE(Hints::shared().panel());
  // Leaves time for a late event from a fade or time-out before the sink is checked.
  advance(1);
  EXPECT_TRUE(EventSink::take().empty());
}

TEST_F(HintsTest, MessagesSetKeyCapsWhereTheMarkersStand) {
  using Piece = HintPanel::Piece;
  // The text is cut at each marker, and the flag tells a key cap from plain text. Without a key
  // the marker just drops out, so the blanks on both sides of it stay and the text remains one
  // piece.
  EXPECT_EQ(HintPanel::messagePieces("Hold {key} and the window snaps into a tile.", std::string("⌥")),
            (std::vector<Piece>{{"Hold ", false}, {"⌥", true}, {" and the window snaps into a tile.", false}}));
  EXPECT_EQ(HintPanel::messagePieces("Hold {key} and the window snaps into a tile.", std::nullopt),
            (std::vector<Piece>{{"Hold  and the window snaps into a tile.", false}}));
  EXPECT_EQ(HintPanel::messagePieces("No marker", std::string("⌘")), (std::vector<Piece>{{"No marker", false}}));
  // Two markers give five pieces, since the empty texts before, between and after the caps are
  // kept.
  EXPECT_EQ(HintPanel::messagePieces("{key}{key}", std::string("K")),
            (std::vector<Piece>{{"", false}, {"K", true}, {"", false}, {"K", true}, {"", false}}));
  const auto doc = HintPanel::message("Hold {key} to snap", std::string("⌥"));
  // The cap is an inline object in the document, and Qt's plain text puts one replacement
  // character in its place.
  EXPECT_EQ(doc->toPlainText(), QString("Hold ") + QChar::ObjectReplacementCharacter + " to snap");

  // A cap is its label's width plus 8, but at least 18: 6 + 8 = 14 is raised to 18, 10 + 8 is 18
  // exactly, and 31 + 8 = 39.
  EXPECT_DOUBLE_EQ(KeyCaps::width(6), 18);
  EXPECT_DOUBLE_EQ(KeyCaps::width(10), 18);
  EXPECT_DOUBLE_EQ(KeyCaps::width(31), 39);
  EXPECT_EQ(KeyCaps::picture("K").size(), QSize(18, 18)) << "a narrow label";
  EXPECT_GT(KeyCaps::picture("Shift Option").width(), 40);
}

// A screen reader reads the message with the key's label where its cap is drawn, and the button by its title.
TEST_F(HintsTest, AScreenReaderReadsTheKeyInTheMessage) {
  HintPanel* panel = show("drag");
  ASSERT_NE(panel, nullptr);
  std::vector<std::string> heard;
  // Held in a std::function so that the lambda can call itself; it visits a parent before its
  // children, so heard follows the order of the accessibility tree.
  const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* face) {
    if (face == nullptr) return;
    if (face->role() == QAccessible::StaticText || face->role() == QAccessible::Button)
      heard.push_back(face->text(QAccessible::Name).toStdString());
    for (int i = 0; i < face->childCount(); ++i) walk(face->child(i));
  };
  walk(QAccessible::queryAccessibleInterface(panel));
  EXPECT_EQ(heard, (std::vector<std::string>{"Hold ⌥ to snap.", "Got it", "1 of 3"}));
}

TEST_F(HintsTest, PlacementKeepsEightInsideTheVisibleFrameExceptAbove) {
  // Unclamped, the left edge would be at 3 - 27.5 = -24.5.
  HintPanel* left = show("left", {3, 300});
  EXPECT_DOUBLE_EQ(left->frame().origin.x, 8);
  // Unclamped, the right edge would be at 1438 - 27.5 + 210 = 1620.5, beyond the 1440 wide screen.
  HintPanel* right = show("right", {1438, 300});
  EXPECT_DOUBLE_EQ(right->frame().maxX(), 1440 - 8);
  HintPanel* low = show("low", {700, 895});
  EXPECT_DOUBLE_EQ(low->frame().maxY(), 900 - 8) << "even if the card then covers the pointer";
  HintPanel* off = show("off", {-500, -500});
  EXPECT_EQ(off->frame().origin, (platform::Point{-527.5, -486})) << "no screen holds the pointer: no clamping";
}

// Alpha of the card's own drawing (no window background) just inside its bottom-left corner, outside the
// rounded outline: only the shadow paints there.
int shadowBelowCorner(HintPanel& panel) {
  CardView& card = *panel.card();
  QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it must be cleared before an alpha value can be read
  // from it.
  image.fill(Qt::transparent);
  // Empty flags leave out the window background and child widgets that render() would draw by
  // default.
  card.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  return qAlpha(image.pixel(2, card.height() - 2));
}

// A hint already shown follows a compositor that comes or goes: a shadow while one blends it, cut to the
// card without one, and on screen throughout.
TEST_F(HintsTest, AShownHintFollowsTheCompositorComingAndGoing) {
  for (const bool startsComposited : {false, true}) {
    SCOPED_TRACE(startsComposited ? "shown under a compositor" : "shown without one");
    panels().setCompositing(startsComposited);
    HintPanel* p = show(startsComposited ? "under" : "bare");
    ASSERT_TRUE(p);
    advance(Hints::kFadeIn);
    EXPECT_EQ(shadowBelowCorner(*p) > 0, startsComposited);

    // Three switches from either start, so that the compositor both comes and goes within the life
    // of one hint. They take 1.5 s together.
    for (const bool composited : {!startsComposited, startsComposited, !startsComposited}) {
      SCOPED_TRACE(composited ? "compositor came" : "compositor went");
      panels().setCompositing(composited);
      advance(0.5);
      ASSERT_EQ(hints.panel(), p) << "the same hint stays";
      EXPECT_TRUE(p->isOrderedIn());
      EXPECT_EQ(p->testAttribute(Qt::WA_TranslucentBackground), composited);
      EXPECT_EQ(shadowBelowCorner(*p) > 0, composited);
      if (composited) {
        // In Qt an empty mask means that the window is not cut at all.
        EXPECT_TRUE(p->mask().isEmpty());
        EXPECT_DOUBLE_EQ(p->windowOpacity(), 1);
      } else {
        // The outline is flattened and rounded to whole pixels, which allows an exact comparison
        // of the two regions.
        const QRegion card(p->card()->outline().toFillPolygon().toPolygon());
        EXPECT_EQ(p->mask(), card) << "the card shows, opaquely, and nothing around it";
      }
    }
    // Ends this round's hint and its fade before the next round changes compositing.
    hints.hide();
    advance(1);
  }
}

}  // namespace
}  // namespace mosaro::host::testing
