/*
 * Checks the reading of SVG path text and what is built on it: shapes, glyphs, dashes and icon
 * sizes. A parsed path is examined in two ways. Where exact elements matter it is written back out
 * as text and compared with a string; where a curve may be cut up in different ways it is
 * flattened into points, and the points are measured against the geometry. Tables of cases feed
 * the parameterized tests, and single tests cover arcs, the glyph table and the dash pattern.
 */
#include <QPainterPath>
#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ui/kit/Glyph.h"
#include "ui/kit/GlyphIcon.h"
#include "ui/kit/SvgPath.h"

namespace mosaro::kit {
namespace {

// Three decimals hide floating-point noise in computed points: 4.5 + 0.7 prints as 5.2, whatever
// its last bits are.
std::string number(double v) {
  const double rounded = std::round(v * 1000) / 1000;
  // Negative zero equals 0 here and is replaced, so no "-0" gets into the text. The 'g' format
  // drops trailing zeros, which is why the expected strings say 10 and not 10.000.
  std::string text = QString::number(rounded == 0 ? 0.0 : rounded, 'g', 6).toStdString();
  return text;
}

// The path's elements: "M1,2 L3,4 C5,6 7,8 9,10".
std::string describe(const QPainterPath& path) {
  std::string out;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    std::string point = number(e.x) + "," + number(e.y);
    switch (e.type) {
      case QPainterPath::MoveToElement:
        // The first move has no space before it. The other cases can put one unconditionally,
        // because a QPainterPath begins with a move.
        out += (out.empty() ? "M" : " M") + point;
        break;
      case QPainterPath::LineToElement:
        out += " L" + point;
        break;
      case QPainterPath::CurveToElement:
        out += " C" + point;
        break;
      // Qt stores one cubic curve as three elements: the first control point as CurveToElement,
      // then the second control point and the end as data elements. So one "C" is followed by
      // three points.
      case QPainterPath::CurveToDataElement:
        out += " " + point;
        break;
    }
  }
  return out;
}

// Every contour as points along it, flattened finely.
std::vector<QPolygonF> flattened(const QPainterPath& path) {
  std::vector<QPolygonF> contours;
  // Qt flattens after applying the transform, so a path enlarged 100 times is cut into much
  // shorter pieces relative to its size. The division below brings the points back to path units.
  for (const QPolygonF& scaled : path.toSubpathPolygons(QTransform::fromScale(100, 100))) {
    QPolygonF contour;
    for (const QPointF& p : scaled) contour << p / 100;
    contours.push_back(contour);
  }
  return contours;
}

// Adds up the straight pieces between neighbouring points. A closing edge counts only if the last
// point repeats the first; fewer than two points give 0.
double length(const QPolygonF& contour) {
  double total = 0;
  for (qsizetype i = 1; i < contour.size(); ++i) {
    total += std::hypot(contour[i].x() - contour[i - 1].x(), contour[i].y() - contour[i - 1].y());
  }
  return total;
}

// One input and the text describe() must give for it. The name becomes part of the test's name, so
// it has to be unique in the table and made of letters and digits.
struct PathCase {
  const char* name;
  const char* text;
  const char* elements;
};

class PathReading : public testing::TestWithParam<PathCase> {};

TEST_P(PathReading, GivesTheseElements) {
  EXPECT_EQ(describe(parseSvgPath(GetParam().text)), GetParam().elements) << GetParam().text;
}

// Expected values are worked out by hand. In the reflecting case the curve ends at 5,5 with its
// last control at 3,4, so the next first control is 2*5-3, 2*5-4 = 7,6. In the relative case all
// three points of "c" count from 10,10, and those of "s" from 13,13. After a "z" the next line
// begins with a new move to the contour's start.
INSTANTIATE_TEST_SUITE_P(
    Commands, PathReading,
    testing::Values(
        PathCase{"PairsAfterAMoveAreLines", "M8 1.5 9.4 6.6", "M8,1.5 L9.4,6.6"},
        PathCase{"SecondMoveStartsASeparateStroke", "M7 3v12M7 9h9", "M7,3 L7,15 M7,9 L16,9"},
        PathCase{"RelativeMoveMakesRelativeLines", "m1 1 2 0 0 2", "M1,1 L3,1 L3,3"},
        PathCase{"NumberWithoutLeadingDigit", "M8 4.8v.2", "M8,4.8 L8,5"},
        PathCase{"MinusSeparatesNumbers", "M3 3l6 6M9 3l-6 6", "M3,3 L9,9 M9,3 L3,9"},
        PathCase{"PointThenPointSeparatesNumbers", "M4.5 4.5l.7 9", "M4.5,4.5 L5.2,13.5"},
        PathCase{"ExponentsAndCommas", "M1e1,2E-1L3,4", "M10,0.2 L3,4"},
        PathCase{"HorizontalAndVerticalBothWays", "M1 1H5V4h-2v-1", "M1,1 L5,1 L5,4 L3,4 L3,3"},
        PathCase{"CloseReturnsToTheSubpathStart", "M2 2h4v4zl1 0", "M2,2 L6,2 L6,6 L2,2 M2,2 L3,2"},
        PathCase{"SmoothCurveReflectsTheLastControl", "M0 0C1 2 3 4 5 5S9 8 10 10",
                 "M0,0 C1,2 3,4 5,5 C7,6 9,8 10,10"},
        PathCase{"SmoothCurveWithoutACurveBeforeStartsAtThePoint", "M1 1S4 4 5 1", "M1,1 C1,1 4,4 5,1"},
        PathCase{"ALineForgetsTheControlPoint", "M0 0C1 1 2 2 3 3L4 4S5 5 6 6", "M0,0 C1,1 2,2 3,3 L4,4 C4,4 5,5 6,6"},
        PathCase{"RelativeCurveCountsFromItsStart", "M10 10c1 0 2 1 3 3s2 2 3 0",
                 "M10,10 C11,10 12,11 13,13 C14,15 15,15 16,13"},
        PathCase{"OtherLettersSeparate", "M1 1 x L2 2", "M1,1 L2,2"},
        PathCase{"ZeroRadiusArcIsALine", "M0 0A0 5 0 0 1 4 0", "M0,0 L4,0"}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

struct BadPath {
  const char* name;
  const char* text;
  const char* message;
};

class PathErrors : public testing::TestWithParam<BadPath> {};

TEST_P(PathErrors, AreFormatErrorsNamingTheFault) {
  // FAIL leaves the test if nothing was thrown. An exception of another type isn't caught here and
  // is reported by the test framework as a failure.
  try {
    parseSvgPath(GetParam().text);
    FAIL() << GetParam().text << " was read";
  } catch (const PathFormatError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message);
    // The error carries the whole input, not just the piece that couldn't be read.
    EXPECT_EQ(error.source(), GetParam().text);
  }
}

// The message repeats the command letter in the case it was written, hence both z and Z. In the
// last case the 4 belongs to V, so L is left with a single number.
INSTANTIATE_TEST_SUITE_P(
    Faults, PathErrors,
    testing::Values(BadPath{"NumbersAfterClose", "M1 2z3 4", "Unsupported SVG path command z"},
                    BadPath{"NumbersAfterUpperClose", "M1 2 3 4Z 5", "Unsupported SVG path command Z"},
                    BadPath{"MoveShortOfY", "M1", "Missing numbers for SVG path command M"},
                    BadPath{"LineShortOfY", "M1 2L3", "Missing numbers for SVG path command L"},
                    BadPath{"CommandWithoutNumbers", "M1 2 L", "Missing numbers for SVG path command L"},
                    BadPath{"CurveShortOfItsEnd", "M1 2c1 2 3", "Missing numbers for SVG path command c"},
                    BadPath{"ArcShortOfItsEnd", "M1 2A1 1 0 0 1", "Missing numbers for SVG path command A"},
                    BadPath{"CommandLetterCutsANumberShort", "M1 2L3 V4", "Missing numbers for SVG path command L"}),
    [](const testing::TestParamInfo<BadPath>& info) { return std::string(info.param.name); });

TEST(PathArcs, PowerSymbolIsTheLargeClockwiseArc) {
  const QPainterPath path = parseSvgPath("M10.75 3.74a5.5 5.5 0 1 1 -5.5 0");
  const std::vector<QPolygonF> contours = flattened(path);
  ASSERT_EQ(contours.size(), 1u);
  const QPolygonF& arc = contours.front();
  // Centre below the chord, on the perpendicular through its middle.
  const QPointF centre(8, 3.74 + std::sqrt(5.5 * 5.5 - 2.75 * 2.75));
  // The chord runs from 10.75 to 5.25, so half of it is 2.75 and the centre lies about 4.76 below
  // it, at 8, 8.50.
  for (const QPointF& p : arc) EXPECT_NEAR(std::hypot(p.x() - centre.x(), p.y() - centre.y()), 5.5, 0.02);
  EXPECT_NEAR(arc.last().x(), 5.25, 1e-6);
  EXPECT_NEAR(arc.last().y(), 3.74, 1e-6);
  // Clockwise on screen from the upper right: down the right side first, through the bottom.
  EXPECT_GT(arc[arc.size() / 8].x(), centre.x() + 3);
  // Halfway along the arc is its lowest point, about y = 14.
  EXPECT_NEAR(arc[arc.size() / 2].y(), centre.y() + 5.5, 0.2);
  // The chord spans 60 degrees of the circle, so the large arc covers 300 and is about 28.8 long.
  // The small one would be only about 5.8.
  EXPECT_NEAR(length(arc), 5.5 * (2 * M_PI - 2 * std::asin(2.75 / 5.5)), 0.05);
}

// A chord of 10 can't be reached with radius 1. Both radii grow to 5, the smallest that fits,
// which makes the arc a half circle round 5,0.
TEST(PathArcs, RadiiTooSmallForTheChordGrowToReachIt) {
  const QPolygonF arc = flattened(parseSvgPath("M0 0A1 1 0 0 1 10 0")).front();
  for (const QPointF& p : arc) EXPECT_NEAR(std::hypot(p.x() - 5, p.y()), 5, 0.02);
  EXPECT_NEAR(arc[arc.size() / 2].y(), -5, 0.1);  // clockwise from the left goes over the top
  // The same arc with the sweep flag at 0 goes the other way, under the chord.
  const QPolygonF other = flattened(parseSvgPath("M0 0A1 1 0 0 0 10 0")).front();
  EXPECT_NEAR(other[other.size() / 2].y(), 5, 0.1);
}

TEST(PathArcs, RotatedEllipseKeepsItsRadiiAlongItsAxes) {
  // A half ellipse with radii 4 and 2 turned by 90 degrees: its long axis is vertical.
  const QPolygonF arc = flattened(parseSvgPath("M0 0A4 2 90 0 1 0 8")).front();
  for (const QPointF& p : arc) {
    // Puts the point into the ellipse equation with centre 0,4, radius 2 across and 4 down. If the
    // turn were ignored, the radii would have to double to span the chord, and the points would
    // stray far from 1.
    const double dx = p.x() / 2;
    const double dy = (p.y() - 4) / 4;
    EXPECT_NEAR(dx * dx + dy * dy, 1, 0.02);
  }
}

struct ShapeCase {
  const char* name;
  const char* shape;
  QRectF bounds;
  bool filled;
  bool dashed;
};

class ShapeStrings : public testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeStrings, AreReadWithTheirPrefixes) {
  const PreparedShape shape = prepareShape(GetParam().shape);
  // QRectF's comparison tolerates rounding. The bounds are those of the bare outline: a circle at
  // 8,8 with radius 6.5 starts at 1.5 and is 13 wide.
  EXPECT_EQ(shape.path.boundingRect(), GetParam().bounds);
  EXPECT_EQ(shape.filled, GetParam().filled);
  EXPECT_EQ(shape.dashed, GetParam().dashed);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeStrings,
    testing::Values(ShapeCase{"RoundedRect", "rect 2 3 14 12 2", {2, 3, 14, 12}, false, false},
                    ShapeCase{"FilledRect", "fill rect 2.5 2.5 10 12 1.5", {2.5, 2.5, 10, 12}, true, false},
                    ShapeCase{"DashedRect", "dashed rect 4 4 8 6 1", {4, 4, 8, 6}, false, true},
                    ShapeCase{"TrimmedCircle", "  circle 8 8 6.5 ", {1.5, 1.5, 13, 13}, false, false},
                    ShapeCase{"PathData", "M7 3v12M7 9h9", {7, 3, 9, 12}, false, false}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST(ShapeStrings, WrongNumbersAreErrors) {
  // Too few and too many numbers, a word among them, and an unfinished exponent. The one with two
  // spaces has its five numbers, but the doubled separator is itself an error.
  for (const char* shape : {"rect 1 2 3 4", "rect 1 2 3 4 5 6", "circle 1 2", "rect 1 2 x 4 5", "rect 1  2 3 4 5",
                            "circle 1 2 3e"}) {
    EXPECT_THROW(prepareShape(shape), PathFormatError) << shape;
  }
}

TEST(ShapeStrings, EveryGlyphOfTheTablePrepares) {
  // Relies on the glyph values running from 0 without gaps up to kGlyphCount.
  for (int i = 0; i < kGlyphCount; ++i) {
    const Glyph glyph = static_cast<Glyph>(i);
    ASSERT_NO_THROW(glyphShapes(glyph)) << i;
    EXPECT_EQ(glyphShapes(glyph).size(), glyphSpec(glyph).shapes.size()) << i;
    // Every drawing stays inside its view box, less half a stroke.
    QRectF bounds;
    for (const PreparedShape& shape : glyphShapes(glyph)) bounds = bounds.united(shape.path.boundingRect());
    const GlyphSpec& spec = glyphSpec(glyph);
    // The hundredth on each side absorbs rounding. Empty bounds aren't contained in anything, so a
    // glyph without shapes fails here too.
    EXPECT_TRUE(QRectF(-0.01, -0.01, spec.width + 0.02, spec.height + 0.02).contains(bounds)) << i;
  }
  // The gear is one closed outline of 32 points.
  const QPainterPath& gear = glyphShapes(Glyph::settings).front().path;
  // One move and 32 lines, the last of which comes back to the start.
  EXPECT_EQ(gear.elementCount(), 33);
  EXPECT_EQ(QPointF(gear.elementAt(32)), QPointF(gear.elementAt(0)));
}

TEST(Dashes, AreCutPerContourFromItsStart) {
  // A line 10 long: dashes from 0, 3.5 and 7, each 2 long.
  const std::vector<QPolygonF> single = flattened(dashedPath(parseSvgPath("M0 0h10"), 2, 1.5));
  ASSERT_EQ(single.size(), 3u);
  EXPECT_EQ(single[1].first(), QPointF(3.5, 0));
  EXPECT_NEAR(length(single[2]), 2, 1e-9);

  // The second contour starts its pattern again at its own beginning; its last dash is cut short.
  const std::vector<QPolygonF> two = flattened(dashedPath(parseSvgPath("M0 0h10M0 5h4"), 2, 1.5));
  // Three dashes from the first line and two from the second, at 0 and 3.5. The second line ends
  // at 4, which leaves 0.5 for its last dash.
  ASSERT_EQ(two.size(), 5u);
  EXPECT_EQ(two[3].first(), QPointF(0, 5));
  EXPECT_NEAR(length(two[4]), 0.5, 1e-9);
}

TEST(Dashes, FollowTheContourRoundCorners) {
  // A dash that reaches past a corner stays one piece.
  const std::vector<QPolygonF> corner = flattened(dashedPath(parseSvgPath("M0 0h1v10"), 2, 1.5));
  ASSERT_FALSE(corner.empty());
  // Start, corner and end: 0,0 then 1,0 then 1,1.
  EXPECT_EQ(corner.front().size(), 3);
  EXPECT_NEAR(length(corner.front()), 2, 1e-9);

  // The dashed box's pattern (4 on, 3 off) round a closed square of 28: exactly four dashes.
  QPainterPath square;
  square.addRect(0, 0, 7, 7);
  const std::vector<QPolygonF> box = flattened(dashedPath(square, 4, 3));
  ASSERT_EQ(box.size(), 4u);
  for (const QPolygonF& dash : box) EXPECT_NEAR(length(dash), 4, 1e-6);
  // One dash and one gap make 7, the length of a side, so each dash starts at a corner.
  EXPECT_EQ(box[1].first(), QPointF(7, 0));
}

TEST(GlyphIcons, AreSizedByHeightInTheirViewBoxProportions) {
  EXPECT_DOUBLE_EQ(glyphWidth(Glyph::leftHalf, 17), 26);
  // The width follows the height: 16 * 26 / 17 = 24.47.
  EXPECT_NEAR(glyphWidth(Glyph::leftHalf, GlyphIcon::kDefaultSize), 24.47, 0.01);
  GlyphIcon sized(Glyph::leftHalf, 17);
  EXPECT_EQ(sized.sizeHint(), QSize(26, 17));
  GlyphIcon plain(Glyph::leftHalf);
  // The hint rounds the width up; the nearest whole number would be 24.
  EXPECT_EQ(plain.sizeHint(), QSize(25, 16));
  GlyphIcon ambient(Glyph::presets, 18);
  EXPECT_EQ(ambient.sizeHint().height(), 18);
}

}  // namespace
}  // namespace mosaro::kit
