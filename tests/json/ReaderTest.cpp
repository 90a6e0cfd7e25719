/*
 * Checks typed reading of JSON members through Reader, and the mapping of strings to enum values
 * through EnumTable. A Reader knows its path from the top, and moving into a member or array
 * element extends it, so a DecodeError can name the exact place. Absent and null members give
 * defaults, while a value of the wrong type is an error. EnumTable reads through a Reader and
 * differs by method in how it treats unknown names.
 */
#include "json/Reader.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "json/Enum.h"

namespace mosaro::json {
namespace {

// Turns the outcome into text, so failing and succeeding reads can share one table. Exceptions
// other than DecodeError pass through.
std::string errorOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const DecodeError& error) {
    return error.what();
  }
  return "no error";
}

TEST(Reader, AbsentAndNullGiveTheDefault) {
  const Json value = parse(R"({"name": null, "n": null})");
  const Reader r(value);
  EXPECT_EQ(r.string("name", "x"), "x");
  EXPECT_EQ(r.string("missing"), "");
  EXPECT_EQ(r.number("n", 8.0), 8.0);
  EXPECT_TRUE(r.boolean("missing", true));
  EXPECT_EQ(r.integer<int>("missing", 7), 7);
  EXPECT_TRUE(r.array("missing").empty());
  EXPECT_FALSE(r.object("n").has_value());
  EXPECT_FALSE(r.optionalNumber("n").has_value());
}

TEST(Reader, WrongTypesNameTheirPath) {
  const Json value = parse(R"({"layouts": [{}, {}, {"root": {"children": [{"weight": "1"}], "axis": 3}}]})");
  const Reader r(value);
  // The axis below is the number 3, which is wrong for each of the four kinds tried on it. The
  // weight "1" is a string and is not converted.
  const auto third = [&] { return r.array("layouts")[2].member("root"); };
  struct Case {
    const char* name;
    std::function<void()> read;
    const char* message;
  } cases[] = {
      {"number", [&] { third().array("children")[0].number("weight"); },
       "layouts[2].root.children[0].weight: expected a number"},
      {"string", [&] { third().string("axis"); }, "layouts[2].root.axis: expected a string"},
      {"boolean", [&] { third().boolean("axis"); }, "layouts[2].root.axis: expected a boolean"},
      {"array", [&] { third().array("axis"); }, "layouts[2].root.axis: expected an array"},
      {"object", [&] { third().object("axis"); }, "layouts[2].root.axis: expected an object"},
      {"member of a non-object", [&] { r.array("layouts")[0].member("root").member("axis").string("x"); },
       "no error"},
  };
  for (const auto& c : cases) EXPECT_EQ(errorOf(c.read), c.message) << c.name;
}

TEST(Reader, IntegersMustBeJsonIntegersInRange) {
  // 2.0 is refused although it is whole. 3000000000 lies above the signed 32-bit limit of
  // 2147483647 but fits unsigned. -1 is refused for an unsigned type instead of wrapping round.
  const Json value = parse(R"({"a": 1.7, "b": 2.0, "c": 3000000000, "d": -1, "e": 42, "f": 18446744073709551615})");
  const Reader r(value);
  EXPECT_EQ(errorOf([&] { r.integer<int>("a"); }), "a: expected an integer");
  EXPECT_EQ(errorOf([&] { r.integer<int>("b"); }), "b: expected an integer");
  EXPECT_EQ(errorOf([&] { r.integer<std::int32_t>("c"); }), "c: out of range");
  EXPECT_EQ(r.integer<std::uint32_t>("c"), 3000000000u);
  EXPECT_EQ(errorOf([&] { r.integer<std::uint32_t>("d"); }), "d: out of range");
  EXPECT_EQ(r.integer<std::int64_t>("e"), 42);
  EXPECT_EQ(r.integer<std::uint64_t>("f"), 18446744073709551615ULL);
  EXPECT_EQ(errorOf([&] { r.integer<std::int64_t>("f"); }), "f: out of range");
  EXPECT_DOUBLE_EQ(r.number("e"), 42.0);  // any number serves a floating-point field
}

TEST(Reader, EntriesKeepTheirOrder) {
  const Json value = parse(R"({"m": {"b": 1, "a": 2}})");
  const auto entries = Reader(value).entries("m");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].first, "b");
  // An entry's path includes the key of the object it came from.
  EXPECT_EQ(entries[1].second.path(), "m.a");
}

enum class Axis { row, column };
// The name given here, not the C++ type's name, appears in error messages and in describe().
const EnumTable<Axis> axisTable{"SplitAxis", {{Axis::row, "row"}, {Axis::column, "column"}}};

TEST(EnumTable, StrictLenientAndSkip) {
  const Json value = parse(R"({"a": "column", "b": "diagonal", "c": ["row", "x", "column"], "d": 1})");
  const Reader r(value);
  EXPECT_EQ(axisTable.strict(r, "a", Axis::row), Axis::column);
  EXPECT_EQ(axisTable.strict(r, "missing", Axis::column), Axis::column);
  EXPECT_EQ(errorOf([&] { axisTable.strict(r, "b", Axis::row); }), "b: unknown SplitAxis value \"diagonal\"");
  EXPECT_EQ(axisTable.lenient(r, "b", Axis::column), Axis::column);
  // Lenient forgives an unknown name but not a wrong type.
  EXPECT_EQ(errorOf([&] { axisTable.lenient(r, "d", Axis::row); }), "d: expected a string");
  // The outer parentheses keep the macro from splitting its argument at the comma in the braces.
  EXPECT_EQ(axisTable.skipUnknown(r, "c"), (std::vector{Axis::row, Axis::column}));
  EXPECT_EQ(axisTable.name(Axis::column), "column");
  EXPECT_EQ(axisTable.describe(Axis::row), "SplitAxis.row");
}

}  // namespace
}  // namespace mosaro::json
