/*
 * Checks the JSON layer in three parts: writing values as text, parsing text back, and making ids.
 * Much of the parsing is tested by comparison instead of fixed results: parse() is held against
 * nlohmann's own parse, and parseMembers() against parse(). Refusals surface as EncodeError when
 * writing and DecodeError when reading. The id test swaps a process-wide clock and has to put it
 * back.
 */
#include "json/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "json/Ids.h"

namespace mosaro::json {
namespace {

// jd() makes a floating-point value even from a whole number, so 8 is written as 8.0, while the
// plain int 3 stays 3.
TEST(JsonWrite, DoublesAlwaysCarryAFractionAndIntegersNever) {
  Json value = Json::object();
  value["gap"] = jd(8);
  value["weight"] = jd(0.25);
  value["big"] = jd(1e21);
  value["count"] = 3;
  value["negative"] = jd(-2);
  EXPECT_EQ(dumpCompact(value), R"({"gap":8.0,"weight":0.25,"big":1e+21,"count":3,"negative":-2.0})");
}

// Sorted keys would give a, e, m, z, so the expected text proves insertion order. Empty containers
// stay on one line.
TEST(JsonWrite, MembersKeepInsertionOrderAndIndentUsesTwoSpaces) {
  Json value = Json::object();
  value["z"] = 1;
  value["a"] = Json::array({1, 2});
  value["m"] = Json::object();
  value["e"] = Json::array();
  EXPECT_EQ(dumpIndented(value), "{\n  \"z\": 1,\n  \"a\": [\n    1,\n    2\n  ],\n  \"m\": {},\n  \"e\": []\n}");
}

TEST(JsonWrite, OnlyQuoteBackslashAndControlCharactersAreEscaped) {
  const Json value = "Пресет «один» — \"q\" \\ \n\t\x01 é 😀";
  EXPECT_EQ(dumpCompact(value), "\"Пресет «один» — \\\"q\\\" \\\\ \\n\\t\\u0001 é 😀\"");
}

TEST(JsonWrite, NonFiniteNumbersAreRefusedWithTheirPath) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // jd() refuses at once, but a number put straight into a Json skips that check, so the writer
  // has to find it.
  EXPECT_THROW(jd(nan), EncodeError);
  EXPECT_THROW(jd(std::numeric_limits<double>::infinity()), EncodeError);

  Json value = Json::object();
  value["layouts"] = Json::array({Json::object({{"weight", 1.0}}), Json::object({{"weight", nan}})});
  try {
    dumpIndented(value);
    FAIL() << "written";
  } catch (const EncodeError& error) {
    EXPECT_STREQ(error.what(), "layouts[1].weight: not a finite number");
  }
  EXPECT_THROW(dumpCompact(value), EncodeError);

  // The path is found again from the number back to the top, in every kind of nesting.
  const struct {
    // A number at the top has no path and is called "value". A key that starts with a bracket
    // still gets its dot, which keeps it apart from an array index.
    Json value;
    const char* message;
  } cases[] = {
      {Json(nan), "value: not a finite number"},
      {Json::array({1.0, Json::object({{"x", nan}})}), "[1].x: not a finite number"},
      {Json::object({{"a", Json::array({Json::array({0.5, nan})})}}), "a[0][1]: not a finite number"},
      {Json::object({{"a", Json::object({{"[b", nan}})}}), "a.[b: not a finite number"},
  };
  for (const auto& c : cases) {
    try {
      dumpCompact(c.value);
      // ADD_FAILURE lets the remaining rows run, whereas FAIL would leave the test.
      ADD_FAILURE() << "written: " << c.message;
    } catch (const EncodeError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST(JsonWrite, InvalidUtf8IsReplacedInsteadOfFailing) {
  // The literal is split because b is a hex digit and would otherwise be read as part of the
  // escape. The expected bytes EF BF BD are U+FFFD.
  const Json value = std::string("a\xff" "b");
  EXPECT_EQ(dumpCompact(value), "\"a\xEF\xBF\xBD" "b\"");
}

TEST(JsonParse, RejectsTextThatIsNotJson) {
  EXPECT_THROW(parse("{\"a\": "), DecodeError);
  EXPECT_THROW(parse(""), DecodeError);
  EXPECT_FALSE(tryParse("[1,").has_value());
  EXPECT_TRUE(tryParse("[1]").has_value());
}

TEST(JsonParse, SkipsAByteOrderMarkAndRepairsBrokenUtf8) {
  EXPECT_EQ(parse("\xEF\xBB\xBF{\"a\":1}")["a"], 1);
  // C3 announces a second byte, but a quote follows. Just the C3 is replaced, so the quote still
  // closes the string.
  EXPECT_EQ(parse("[\"x\xC3\"]")[0].get<std::string>(), "x\xEF\xBF\xBD");
}

TEST(JsonParse, RefusesNestingDeeperThanTheCap) {
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // Depth equal to the cap passes and one more is refused. The last call relies on the default
  // cap.
  EXPECT_NO_THROW(parse(nested(10), 10));
  EXPECT_THROW(parse(nested(11), 10), DecodeError);
  EXPECT_THROW(parse(nested(100000)), DecodeError);
}

TEST(JsonParse, KeepsFloatAndIntegerApart) {
  const Json value = parse(R"({"a": 8.0, "b": 8})");
  EXPECT_TRUE(value["a"].is_number_float());
  EXPECT_TRUE(value["b"].is_number_integer());
  EXPECT_EQ(dumpCompact(value), R"({"a":8.0,"b":8})");
}

// The parse builds objects itself (a hash index for large ones) instead of through nlohmann's ordered
// parse; that parse is the reference for order, duplicates and every value type.
TEST(JsonParse, BuildsTheSameValuesAsTheOrderedReferenceParse) {
  // 7 shares no factor with 40 or 1000, so i * 7 % count yields each key from k0 to k(count-1)
  // once, in mixed order: for 40 it starts k0, k33. Each member ends in a comma, so extra must
  // supply the last one.
  const auto members = [](int count, const std::string& extra) {
    std::string text = "{";
    for (int i = count; i > 0; --i) text += "\"k" + std::to_string(i * 7 % count) + "\": " + std::to_string(i) + ",";
    return text + extra + "}";
  };
  const std::vector<std::string> texts = {
      R"({"b": 1, "a": 2, "b": 3})",                                  // small: first place, last value
      members(40, R"("k3": "again", "nested": {"z": [1, {"y": null}], "a": true})"),
      members(1000, R"("k999": [1.5, -2, 18446744073709551615, "t\u00e9"], "k0": {"k0": {}})"),
      R"([{"a": 1, "a": {"b": 2}}, [], {}, "x", 0.0, false])",
      // Sibling objects at each depth, objects in arrays in objects, a repeated key replacing an object.
      R"({"a": {"x": 1, "y": {"p": 1}}, "b": {"x": 2, "y": {"q": [{"r": 1}, {"r": 2, "r": 3}, {}]}}, "a": {"z": {}}})",
      R"("just a text")",
      "17",
  };
  for (const std::string& text : texts) {
    const Json ours = parse(text);
    const Json reference = Json::parse(text);
    EXPECT_EQ(ours, reference) << text.substr(0, 60);
    // Comparing the written text as well catches a difference in member order or number form.
    EXPECT_EQ(dumpCompact(ours), dumpCompact(reference)) << "member order: " << text.substr(0, 60);
  }
  const Json twice = parse(members(40, R"("k3": "again")"));
  // k3 occurs twice in the text but counts once, with its last value.
  EXPECT_EQ(twice.size(), 40u);
  EXPECT_EQ(twice["k3"], "again");
}

// Member by member, an object reads as parse() reads it whole, and every text parse() refuses (or that
// is not an object) is refused.
TEST(JsonParse, MembersOneByOneAgreeWithTheWholeParse) {
  // The rows do not say which texts are good; parse() decides that in the loop. Brackets and
  // quotes inside strings are there to mislead a scan that merely counts them.
  const std::vector<std::string> texts = {
      R"({})",
      " \t\r\n{ } \n",
      "\xEF\xBB\xBF{\"a\": 1}",
      R"({"a": {"b": "}]\"{"}, "c": [1, [2, {"d": null}]], "e": "x", "f": -1.5e3, "g": true})",
      R"({"b": 1, "a": 2, "b": {"again": [3]}})",
      R"({"k\u00e9y\"\\": "v\n", "": 0})",
      "{\"bad \xC3 key\": \"bad \xFF value\"}",
      "{\"caf\xC3\xA9\": 1, \"tab\tin key\": 2}",
      "{\"tab\tin key\": 2}",
      "{\"\xC3\xA9\xF0\x9F\x98\x80\": \"\"}",
      R"({"a":1,})",
      R"({"a":1 "b":2})",
      R"({"a":})",
      R"({"a" 1})",
      R"({"a": [1, 2})",
      R"({"a": {"b": 1]})",
      R"({"a": "open})",
      R"({"a": 01})",
      R"({"a": tru})",
      R"({"a": 1} x)",
      R"({"a": 1}})",
      R"({a: 1})",
      R"([{"a": 1}])",
      R"("text")",
      "{\"a\": \"line\nbreak\"}",
      "",
      "{",
  };
  for (const std::string& text : texts) {
    // Stays empty when parse() refuses the text.
    std::optional<Json> whole;
    try {
      whole = parse(text);
    } catch (const DecodeError&) {
    }
    Json gathered = Json::object();
    try {
      // Assigning by key gives a repeated member its last value at its first place, as parse()
      // does.
      parseMembers(text, [&](std::string key, Json value) { gathered[key] = std::move(value); });
    } catch (const DecodeError&) {
      // Refusing is also right for valid JSON that is not an object, such as an array. Members
      // gathered before the throw are ignored.
      EXPECT_TRUE(!whole || !whole->is_object()) << "refused: " << text;
      continue;
    }
    // ASSERT stops here because the next line dereferences whole.
    ASSERT_TRUE(whole && whole->is_object()) << "taken: " << text;
    EXPECT_EQ(dumpCompact(gathered), dumpCompact(*whole)) << text;
  }
  // Nesting counts from the object itself, as in parse().
  const std::string deep = "{\"a\": " + std::string(9, '[') + std::string(9, ']') + "}";
  // The object is level 1 and the nine arrays bring it to 10, so a cap of 10 passes and 9 fails.
  EXPECT_NO_THROW(parseMembers(deep, [](std::string, Json) {}, 10));
  EXPECT_THROW(parseMembers(deep, [](std::string, Json) {}, 9), DecodeError);
}

TEST(Ids, Base36UsesDigitsThenLowercaseLetters) {
  EXPECT_EQ(base36(0), "0");
  EXPECT_EQ(base36(35), "z");
  EXPECT_EQ(base36(36), "10");
  EXPECT_EQ(base36(1700000000000000ULL), "gqll7vatq8");
}

TEST(Ids, TimeThenRunningCounterSoIdsNeverRepeat) {
  // The clock stands still at 1296, which is 100 in base 36. Both ids therefore share that prefix
  // and must differ in what follows it.
  setIdClock([] { return std::int64_t{36 * 36}; });
  const std::string first = newId();
  const std::string second = newId();
  // Without this reset the frozen clock would stay in place for later ids, including the one made
  // below.
  setIdClock(nullptr);
  EXPECT_EQ(first.substr(0, 3), "100");
  EXPECT_EQ(second.substr(0, 3), "100");
  EXPECT_NE(first, second);
  const std::string later = newId();
  EXPECT_GT(later.size(), 9u);  // the system clock today needs ten base-36 digits
}

}  // namespace
}  // namespace mosaro::json
