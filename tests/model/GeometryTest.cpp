/*
 * Pins down the arithmetic of Bounds, the choice of a screen for a rectangle and the colour index
 * derived from an application identifier. The Bounds cases cover edge movement, rounding, overlap,
 * tolerance, hashing and the text and JSON forms, with attention to NaN, negative zero and sizes
 * that would drop below zero. The screenFor cases build on overlap, since the largest shared area
 * decides first. Apart from the table rows, the tests share no state and may run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "ModelTestSupport.h"
#include "model/Bounds.h"
#include "model/Geometry.h"

namespace mosaro {
namespace {

using testing::decodeErrorOf;
// NaN compares unequal even to itself, so results that may hold it need isnan instead of
// EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Bounds, DeflateMovesEveryEdgeButNeverMakesTheSizeNegative) {
  // The width would be 10 - 16 = -6 and stops at 0, while the height becomes 30 - 16 = 14. The
  // corner still moves by the full 8.
  EXPECT_EQ(Bounds(0, 0, 10, 30).deflate(8), Bounds(8, 8, 0, 14));
  EXPECT_EQ(Bounds(10, 10, 100, 50).deflate(-5), Bounds(5, 5, 110, 60));
}

TEST(Bounds, RoundedRoundsTheEdgesHalvesAwayFromZero) {
  // The right edge is 0.4 + 10.2 = 10.6 and rounds to 11, so the width is 11. Rounding the width
  // itself would give 10 and leave the right edge a point short.
  EXPECT_EQ(Bounds(0.4, 0.4, 10.2, 10.2).rounded(), Bounds(0, 0, 11, 11));
  EXPECT_EQ(Bounds(-0.5, 0, 1, 1).rounded(), Bounds(-1, 0, 2, 1));
  EXPECT_EQ(Bounds(0.5, 1.5, 2, 2).rounded(), Bounds(1, 2, 2, 2));
  // Each edge exactly as std::round has it, the sign of a zero, huge values and NaN included.
  const double edges[] = {0.0, -0.0, 0.49999999999999994, -0.49999999999999994, 2.5, -2.5, -0.3, 1e15 + 0.5,
                          -1e15 - 0.5, 4503599627370497.0, 1e300, -1e300, kNaN,
                          std::numeric_limits<double>::infinity()};
  // The values are picked to catch shortcuts such as floor(x + 0.5): for 0.49999999999999994 the
  // sum rounds up to 1, and for 4503599627370497 it rounds to the next even number.
  for (const double edge : edges) {
    const Bounds rounded = Bounds(edge, 0, 0, 0).rounded();
    const double expected = std::round(edge);
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(rounded.x));
    } else {
      EXPECT_EQ(rounded.x, expected) << edge;
      // Zero and negative zero compare equal, so the sign needs a check of its own; -0.3 must
      // round to negative zero.
      EXPECT_EQ(std::signbit(rounded.x), std::signbit(expected)) << edge;
    }
  }
}

TEST(Bounds, OverlapIsTheIntersectionArea) {
  const Bounds a(0, 0, 100, 100);
  struct Case {
    const char* name;
    Bounds other;
    double area;
  } cases[] = {
      {"shared edge", Bounds(100, 0, 50, 50), 0},
      {"corner only", Bounds(100, 100, 5, 5), 0},
      {"inside", Bounds(10, 10, 20, 30), 600},
      {"partly", Bounds(50, -10, 100, 40), 50 * 30},
      {"apart", Bounds(300, 300, 10, 10), 0},
  };
  // Both directions are checked because the area must not depend on which rectangle is asked.
  for (const auto& c : cases) {
    EXPECT_EQ(a.overlap(c.other), c.area) << c.name;
    EXPECT_EQ(c.other.overlap(a), c.area) << c.name;
  }
}

TEST(Bounds, CloseToIncludesTheToleranceAndRefusesNaN) {
  const Bounds a(10, 10, 100, 100);
  // The default tolerance is 2 and is inclusive: each of the four numbers differs by exactly 2
  // here, and 2.01 in one of them is already too far.
  EXPECT_TRUE(a.closeTo(Bounds(12, 8, 102, 98)));
  EXPECT_FALSE(a.closeTo(Bounds(12.01, 10, 100, 100)));
  EXPECT_TRUE(a.closeTo(Bounds(10.5, 10, 100, 100), 0.5));
  EXPECT_FALSE(a.closeTo(Bounds(10, 10, kNaN, 100)));
}

TEST(Bounds, EqualityIsExactAndHashFollowsIt) {
  EXPECT_EQ(Bounds(1, 2, 3, 4), Bounds(1, 2, 3, 4));
  EXPECT_NE(Bounds(1, 2, 3, 4), Bounds(1, 2, 3, 4.0000001));
  EXPECT_NE(Bounds(kNaN, 0, 0, 0), Bounds(kNaN, 0, 0, 0));
  const std::hash<Bounds> hash;
  // Negative zero equals zero, so the two must hash alike, or an unordered set could keep both.
  EXPECT_EQ(hash(Bounds(0.0, 1, 2, 3)), hash(Bounds(-0.0, 1, 2, 3)));
  std::unordered_set<Bounds> set{Bounds(1, 2, 3, 4), Bounds(1, 2, 3, 4), Bounds(4, 3, 2, 1)};
  EXPECT_EQ(set.size(), 2u);
}

TEST(Bounds, TextFormShowsEveryNumberWithAFraction) {
  EXPECT_EQ(Bounds(10, -20.5, 300, 0.125).toString(), "Bounds(10.0, -20.5, 300.0 \u00D7 0.125)");
}

TEST(Bounds, JsonTakesIntegersAndWritesDoubles) {
  const json::Json in = json::parse(R"({"x": 1, "y": 2, "w": 3, "h": 4, "extra": true})");
  // Unknown members such as "extra" are ignored.
  const Bounds b = Bounds::fromJson(json::Reader(in));
  EXPECT_EQ(b, Bounds(1, 2, 3, 4));
  EXPECT_EQ(json::dumpCompact(b.toJson()), R"({"x":1.0,"y":2.0,"w":3.0,"h":4.0})");
}

// The path given to the reader becomes the prefix of the message, and a null member is reported
// like an absent one.
TEST(Bounds, JsonNamesTheMissingOrWrongMember) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"x": 1, "y": 2, "w": 3})", "frame.h: missing"},
      {R"({"x": 1, "y": null, "w": 3, "h": 4})", "frame.y: missing"},
      {R"({"x": "1", "y": 2, "w": 3, "h": 4})", "frame.x: expected a number"},
      {R"([1, 2, 3, 4])", "frame: expected an object"},
  };
  for (const auto& c : cases) {
    const json::Json in = json::parse(c.text);
    EXPECT_EQ(decodeErrorOf([&] { Bounds::fromJson(json::Reader(in, "frame")); }), c.error) << c.text;
  }
}

// The visible area equals the frame, and the id keeps its default; the tests tell screens apart by
// uuid.
ScreenInfo screen(const char* uuid, Bounds frame, bool main = false) {
  ScreenInfo s;
  s.uuid = uuid;
  s.frame = frame;
  s.visible = frame;
  s.main = main;
  return s;
}

// The main screen counts only when nothing overlaps. The frame from x 800 to 1200 has 200 points
// on each side, and the screen listed first wins, even over the main one. A frame starting at x
// 2000 only touches the right screen, shares no area with it and falls to the main screen.
TEST(ScreenFor, PicksMostOverlapThenTheMainScreenThenTheFirst) {
  const ScreenInfo left = screen("left", Bounds(-1000, 0, 1000, 800));
  const ScreenInfo middle = screen("middle", Bounds(0, 0, 1000, 800), true);
  const ScreenInfo right = screen("right", Bounds(1000, 0, 1000, 800));
  struct Case {
    const char* name;
    Bounds rect;
    std::vector<ScreenInfo> screens;
    const char* expected;
  } cases[] = {
      {"mostly on the right", Bounds(900, 100, 400, 300), {left, middle, right}, "right"},
      {"half on each: the earlier wins", Bounds(800, 100, 400, 300), {left, middle, right}, "middle"},
      {"half on each, listed the other way", Bounds(800, 100, 400, 300), {right, middle}, "right"},
      {"off every screen: the main one", Bounds(5000, 5000, 10, 10), {left, right, middle}, "middle"},
      {"off every screen, no main: the first", Bounds(5000, 5000, 10, 10), {right, left}, "right"},
      {"touching an edge only counts as off", Bounds(2000, 0, 100, 100), {right, middle}, "middle"},
  };
  for (const auto& c : cases) {
    const auto chosen = screenFor(c.rect, c.screens);
    // Stops before the dereference below, which needs a value.
    ASSERT_TRUE(chosen.has_value()) << c.name;
    EXPECT_EQ(chosen->uuid, c.expected) << c.name;
  }
  EXPECT_FALSE(screenFor(Bounds(0, 0, 10, 10), {}).has_value());
}

TEST(AppTintIndex, FoldsTheUtf16CodeUnits) {
  EXPECT_EQ(appTintIndex(""), 0);
  // "a" is 97: 97 % 5.
  EXPECT_EQ(appTintIndex("a"), 2);
  // 97 * 31 + 98 = 3105.
  EXPECT_EQ(appTintIndex("ab"), 0);
  // Long identifiers keep 31 bits at each step instead of overflowing.
  std::uint64_t h = 0;
  const std::string bundle = "com.example.a-very-long-bundle-identifier-for-tests";
  // The mask has to be applied before the remainder by 5 is taken, as it changes the result once
  // the sum passes 31 bits. The text is plain ASCII, so its bytes equal its UTF-16 units.
  for (const char c : bundle) h = (h * 31 + static_cast<unsigned char>(c)) & 0x7FFFFFFF;
  EXPECT_EQ(appTintIndex(bundle), static_cast<int>(h % 5));
  // A code point outside the basic plane counts as its two surrogates: 0xD83D, 0xDE00.
  EXPECT_EQ(appTintIndex("\U0001F600"), static_cast<int>(((0xD83Du * 31) + 0xDE00u) % 5));
}

}  // namespace
}  // namespace mosaro
