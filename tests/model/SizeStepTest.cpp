/*
 * Checks resize steps: pairs of a step and a base, where a size fits when it lies within half a
 * point of the base plus a whole number of steps. stepFromGrowth and stepFromSizes derive such a
 * pair from measurements and answer none when the numbers do not support one. WindowSteps holds an
 * optional step for width and one for height and drops unusable ones, whether they come from the
 * constructor, a with call or JSON. The JSON tests cover the round trip and the path reported with
 * a decode error.
 */
#include "model/SizeStep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "json/Reader.h"

namespace mosaro {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(SizeStepFits, SizesOnAndOffTheCells) {
  struct Row {
    const char* name;
    SizeStep step;
    double size;
    bool fits;
  };
  // The distance to the nearest cell decides, and half a point still counts. For step 7 and base
  // 2, 14 steps end at 100 and 15 at 107: 100.4 and 106.5 fit, 100.6 does not, and 103.5 is 3.5
  // from both. Cells go on below the base, so -4.6 fits the one at -5.
  const Row rows[] = {
      {"just under half a point above a cell", {7, 2}, 100.4, true},
      {"more than half a point above a cell", {7, 2}, 100.6, false},
      {"an exact half rounds down to the lower cell", {7, 2}, 103.5, false},
      {"just under the next cell rounds up to it", {7, 2}, 106.6, true},
      {"exactly half a point below a cell", {7, 2}, 106.5, true},
      {"the base itself", {7, 2}, 2, true},
      {"sizes below the base", {7, 2}, -4.6, true},
      {"a fractional step", {8.5, 0}, 17, true},
      {"a size that is not a number", {7, 2}, kNaN, false},
      {"an infinite size", {7, 2}, kInf, false},
      {"nothing fits a zero step", {0, 0}, 123.3, false},
      {"nor a zero step's base", {0, 2}, 2, false},
      {"nothing fits a negative step", {-7, 2}, 9, false},
      {"nothing fits a step that is not a number", {kNaN, 2}, 123.3, false},
      {"nothing fits an infinite step", {kInf, 2}, 2, false},
      {"nothing fits an infinite base", {7, kInf}, 123.3, false},
      {"nothing fits a base that is not a number", {7, kNaN}, 9, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.step.fits(row.size), row.fits);
  }
}

TEST(SizeStepFits, UsableOnlyForFinitePositiveSteps) {
  EXPECT_TRUE(SizeStep(7, 2).usable());
  // The base is only an offset, so a negative one is usable as long as it is finite.
  EXPECT_TRUE(SizeStep(0.5, -3).usable());
  for (const SizeStep& bad : {SizeStep(0, 0), SizeStep(-1, 0), SizeStep(kNaN, 0), SizeStep(kInf, 0),
                              SizeStep(7, kNaN), SizeStep(7, -kInf)}) {
    SCOPED_TRACE(bad.toString());
    EXPECT_FALSE(bad.usable());
    EXPECT_EQ(usableStep(bad), std::nullopt);
  }
  EXPECT_EQ(usableStep(SizeStep(7, 2)), SizeStep(7, 2));
  EXPECT_EQ(usableStep(std::nullopt), std::nullopt);
}

TEST(StepFromGrowth, ProbeAnswers) {
  struct Row {
    const char* name;
    double size;
    double grewBy20;
    double grewBy27;
    std::optional<SizeStep> step;
  };
  // The step is the greatest common divisor of the two rounded growths, above 1 and at most 40,
  // and the base is the remainder of the rounded size: 21 and 28 give 7, and 803 = 114 * 7 + 5.
  // Each growth must also be what the step makes of the 20 or 27 asked for, rounded to the nearest
  // cell or down. With 17, 27 becomes 17 when rounded down; with 2, a request of 20 could not give
  // a growth of 2.
  const Row rows[] = {
      {"cells of 7", 803, 21, 28, SizeStep(7, 5)},
      {"both growths as asked: free resizing", 803, 20.3, 26.8, std::nullopt},
      {"growths within half a step of what was asked", 803, 20, 30, SizeStep(10, 3)},
      {"no growth at all", 803, 0, 0, std::nullopt},
      {"growths with a common divisor of 1", 803, 1, 41, std::nullopt},
      {"a divisor above 40", 803, 0, 45, std::nullopt},
      {"a step that is not the nearest one to what was asked", 803, 2, 28, std::nullopt},
      {"cells of 16", 803, 16, 32, SizeStep(16, 3)},
      {"cells of 17 rounded down: both growths one cell", 803, 17, 17, SizeStep(17, 4)},
      {"the size is rounded before the remainder", 802.6, 21, 28, SizeStep(7, 5)},
      {"a negative size gives a non-negative base", -3, 21, 28, SizeStep(7, 4)},
      {"a size on a cell boundary gives base 0", 70, 21, 28, SizeStep(7, 0)},
      {"a growth that is not a number", 803, kNaN, 28, std::nullopt},
      {"an infinite size", kInf, 21, 28, std::nullopt},
      {"a huge growth", 803, 1e300, 28, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto step = stepFromGrowth(row.size, row.grewBy20, row.grewBy27);
    EXPECT_EQ(step, row.step) << (step ? step->toString() : "none");
    if (step) {
      // -0.0 equals 0.0, so the comparison above cannot tell them apart; the sign has to be
      // checked separately.
      EXPECT_FALSE(std::signbit(step->base));
    }
  }
}

TEST(StepFromSizes, ObservedSizes) {
  struct Row {
    const char* name;
    std::vector<double> sizes;
    std::vector<double> misses;
    std::optional<SizeStep> step;
  };
  // At least three distinct rounded sizes are needed, and the step is the common divisor of their
  // differences: 7 and 14 give 7, and 100 leaves 2. Misses then have to agree with it: up to 3.5 +
  // 0.5 = 4 either way passes as rounding to the nearest cell, and a shortfall below a whole step
  // as rounding down, so -6.5 passes and -7 does not. A NaN among the sizes is skipped, but a NaN
  // among the misses rejects the step.
  const Row rows[] = {
      {"cells of 7", {100, 107, 121}, {}, SizeStep(7, 2)},
      {"the order of the sizes does not matter", {121, 100, 107}, {}, SizeStep(7, 2)},
      {"two distinct sizes after rounding", {100, 100.2, 107}, {}, std::nullopt},
      {"repeated sizes count once", {100, 100, 107, 114}, {}, SizeStep(7, 2)},
      {"a miss of exactly half a step and half a point", {100, 107, 121}, {4, -4}, SizeStep(7, 2)},
      {"a miss the step cannot explain", {100, 107, 121}, {1, 4.1}, std::nullopt},
      {"sizes rounded down to the cell below", {100, 107, 121}, {-6, -1, -6.5}, SizeStep(7, 2)},
      {"a shortfall of a whole step", {100, 107, 121}, {-1, -7}, std::nullopt},
      {"a miss that is not a number", {100, 107, 121}, {kNaN}, std::nullopt},
      {"a common divisor of 1", {100, 101, 103}, {}, std::nullopt},
      {"a common divisor above 40", {100, 150, 200}, {}, std::nullopt},
      {"negative sizes give a non-negative base", {-10, -3, 4}, {}, SizeStep(7, 4)},
      {"a size that is not a number is left out", {100, kNaN, 107, 121}, {}, SizeStep(7, 2)},
      {"sizes too far apart to subtract", {1.7e308, -1.7e308, 0}, {}, std::nullopt},
      {"no sizes", {}, {}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto step = stepFromSizes(row.sizes, row.misses);
    EXPECT_EQ(step, row.step) << (step ? step->toString() : "none");
  }
}

TEST(SizeStepJson, ReadsAndWritesPairs) {
  const auto read = [](const char* text) {
    const json::Json value = json::parse(text);
    return SizeStep::fromJson(json::Reader(value, "steps.app.w"));
  };
  EXPECT_EQ(read("[7, 2]"), SizeStep(7, 2));
  // Elements after the second are ignored, while fewer than two are an error.
  EXPECT_EQ(read("[7.5, 2.25, 99]"), SizeStep(7.5, 2.25));
  EXPECT_EQ(json::dumpCompact(SizeStep(7, 2).toJson()), "[7.0,2.0]");
  for (const char* bad : {"[7]", "[\"7\", 2]", "{\"step\": 7}", "7"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(read(bad), json::DecodeError);
  }
  // JSON has no notation for NaN, so writing such a step throws instead of producing a text that
  // cannot be read back.
  EXPECT_THROW(SizeStep(kNaN, 0).toJson(), json::EncodeError);
}

TEST(SizeStepJson, TextFormAndHash) {
  EXPECT_EQ(SizeStep(7, 2).toString(), "SizeStep(7.0, 2.0)");
  EXPECT_EQ(SizeStep(8.5, 0.25).toString(), "SizeStep(8.5, 0.25)");
  EXPECT_EQ(SizeStep(kNaN, 0).toString(), "SizeStep(NaN, 0.0)");
  // The repeated (7, 2) collapses into one entry. (2, 7) stays separate, as step and base are not
  // interchangeable.
  const std::unordered_set<SizeStep> set{SizeStep(7, 2), SizeStep(7, 2), SizeStep(2, 7), SizeStep(7, 3)};
  EXPECT_EQ(set.size(), 3u);
  EXPECT_NE(SizeStep(7, 2), SizeStep(2, 7));
}

TEST(WindowStepsJson, MembersThatAreArraysBecomeSteps) {
  struct Row {
    const char* name;
    const char* text;
    std::optional<SizeStep> w;
    std::optional<SizeStep> h;
    const char* written;
  };
  // A member of another type is passed over, and an array holding an unusable step is read as
  // none. Writing leaves absent steps out and puts w before h, whatever the order in the input.
  const Row rows[] = {
      {"width step with a height of another type", R"({"w": [7, 2], "h": "x"})", SizeStep(7, 2), std::nullopt,
       R"({"w":[7.0,2.0]})"},
      {"both steps", R"({"h": [10, 3], "w": [7, 2]})", SizeStep(7, 2), SizeStep(10, 3),
       R"({"w":[7.0,2.0],"h":[10.0,3.0]})"},
      {"null and absent members", R"({"w": null})", std::nullopt, std::nullopt, "{}"},
      {"numbers and objects are not steps", R"({"w": 7, "h": {"step": 7}})", std::nullopt, std::nullopt, "{}"},
      {"an unusable step reads as none", R"({"w": [0, 0], "h": [-5, 1]})", std::nullopt, std::nullopt, "{}"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const json::Json value = json::parse(row.text);
    const WindowSteps steps = WindowSteps::fromJson(json::Reader(value));
    EXPECT_EQ(steps.w(), row.w);
    EXPECT_EQ(steps.h(), row.h);
    EXPECT_EQ(json::dumpCompact(steps.toJson()), row.written);
    // Reading the written form again must give an equal value, also when nothing but an empty
    // object was written.
    const json::Json again = steps.toJson();
    EXPECT_EQ(WindowSteps::fromJson(json::Reader(again)), steps);
  }
}

TEST(WindowStepsJson, ArraysThatAreNoStepFailWithTheirPath) {
  const json::Json value = json::parse(R"({"w": [7, "2"]})");
  try {
    WindowSteps::fromJson(json::Reader(value, "steps.app"));
    // Without this line the test would pass if nothing were thrown, since the check of the path
    // sits in the handler.
    FAIL() << "expected a decode error";
  } catch (const json::DecodeError& error) {
    // The path is built from the reader's own prefix, the member name and the index of the bad
    // element, counted from 0: the 7 is fine and the string after it is not.
    EXPECT_EQ(error.path(), "steps.app.w[1]");
  }
}

TEST(WindowSteps, KeepsOnlyUsableSteps) {
  // The NaN step is dropped on construction, so only the width is held from here on.
  const WindowSteps steps(SizeStep(7, 2), SizeStep(kNaN, 1));
  EXPECT_EQ(steps.w(), SizeStep(7, 2));
  EXPECT_EQ(steps.h(), std::nullopt);
  EXPECT_FALSE(steps.empty());
  // withH returns a changed copy and leaves steps as it is, which is why the later calls still
  // start from a width alone.
  EXPECT_EQ(steps.withH(SizeStep(10, 0)).h(), SizeStep(10, 0));
  EXPECT_EQ(steps.withH(SizeStep(10, 0)).w(), SizeStep(7, 2));
  // The width was the only step left, so clearing it, or replacing it with an unusable one, leaves
  // nothing.
  EXPECT_TRUE(steps.withW(std::nullopt).empty());
  EXPECT_TRUE(steps.withW(SizeStep(0, 0)).empty());
  EXPECT_TRUE(WindowSteps().empty());
}

}  // namespace
}  // namespace mosaro
