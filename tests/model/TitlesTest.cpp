/*
 * Checks the words shown for enum values, display modes and display errors against the interface
 * text table. The fixture selects English before a test and Russian after it, because the language
 * is shared by the whole process. Records are decoded from JSON, as the tests need them only to
 * ask for their label or error text. Expected values come mostly from the table itself, with a few
 * literals to pin the actual wording.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "model/DisplayMode.h"
#include "model/DisplayStatus.h"
#include "model/LayoutEnums.h"
#include "model/LayoutTemplate.h"
#include "strings/CurrentTexts.h"

namespace mosaro {
namespace {

// Interface names are read from the table in force, so these run in English and go back to Russian.
class InterfaceTitles : public ::testing::Test {
 protected:
  void SetUp() override { useLanguage(Language::english); }
  // Runs after a failed assertion too, so a failing test does not leave English behind for the
  // tests that follow.
  void TearDown() override { useLanguage(Language::russian); }

  template <class Record>
  static Record decode(const char* text) {
    const json::Json value = json::parse(text);
    return Record::fromJson(json::Reader(value));
  }
};

TEST_F(InterfaceTitles, TemplatesTargetsAndSidesUseTheirEntries) {
  const Texts& t = texts();
  const std::pair<LayoutTemplate, std::string> templates[] = {
      {LayoutTemplate::single, t.oneWindow()},         {LayoutTemplate::twoColumns, t.twoColumns()},
      {LayoutTemplate::threeColumns, t.threeColumns()}, {LayoutTemplate::wideCenter, t.wideCenter()},
      {LayoutTemplate::mainAndStack, t.mainAndTabs()},  {LayoutTemplate::grid, t.grid()},
  };
  for (const auto& [which, text] : templates) EXPECT_EQ(title(which), text);
  // The literal pins the English wording. Comparing with the table alone would also pass if
  // another language were in force, since both sides would change together.
  EXPECT_EQ(title(LayoutTemplate::mainAndStack), "Main + Tabs");

  EXPECT_EQ(title(DisplayTarget::main), t.mainScreen());
  EXPECT_EQ(title(DisplayTarget::builtin), t.laptopScreen());
  EXPECT_EQ(title(DisplayTarget::external), t.externalMonitor());
  EXPECT_EQ(title(StackSide::automatic), t.sideAuto());
  EXPECT_EQ(title(StackSide::top), t.sideTop());
  EXPECT_EQ(title(StackSide::bottom), t.sideBottom());
  EXPECT_EQ(title(StackSide::left), t.sideLeft());
  EXPECT_EQ(title(StackSide::right), t.sideRight());
}

TEST_F(InterfaceTitles, FollowASwitchOfLanguage) {
  // Kept as a string of its own, so the later switch of language cannot change it.
  const std::string english = title(LayoutTemplate::grid);
  useLanguage(Language::russian);
  EXPECT_EQ(title(LayoutTemplate::grid), textsFor(Language::russian).grid());
  // Shows that the two languages differ for this entry; if they were equal, the check above would
  // prove nothing about the switch.
  EXPECT_NE(title(LayoutTemplate::grid), english);
}

// Halves round up, so 59.5 gives 60 and 59.49 gives 59. A rate of 0 counts as unknown, like a
// missing one, and drops the dot as well as the number. A rate too large for an integer is still
// known but prints as 0.
TEST_F(InterfaceTitles, DisplayModeLabelShowsTheRoundedRateOnlyWhenKnown) {
  struct Case {
    const char* json;
    const char* label;
  } cases[] = {
      {R"({"id": 1, "w": 1920, "h": 1080, "hz": 59.94})", "1920 \u00D7 1080 \u00B7 60 Hz"},
      {R"({"id": 1, "w": 1920, "h": 1080, "hz": 59.5})", "1920 \u00D7 1080 \u00B7 60 Hz"},
      {R"({"id": 1, "w": 1920, "h": 1080, "hz": 59.49})", "1920 \u00D7 1080 \u00B7 59 Hz"},
      {R"({"id": 1, "w": 1920, "h": 1080, "hz": 0})", "1920 \u00D7 1080"},
      {R"({"id": 1, "w": 1920, "h": 1080})", "1920 \u00D7 1080"},
      {R"({"id": 1, "w": 1920, "h": 1080, "hz": 1e300})", "1920 \u00D7 1080 \u00B7 0 Hz"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode<DisplayMode>(c.json).label(), c.label) << c.json;
}

// The code is the number after the last colon, so "refused:x:12" gives 12. A missing, non-numeric
// or too large code becomes 0 and the error still gets its text. Errors with no entry in the table
// are shown whole, including their suffix, and no error at all gives no text.
TEST_F(InterfaceTitles, DisplayErrorsReadAsTheirTexts) {
  const Texts& t = texts();
  struct Case {
    const char* json;
    std::optional<std::string> text;
  } cases[] = {
      {"{}", std::nullopt},
      {R"({"error": "noExternal"})", t.noExternalMonitor()},
      {R"({"error": "unsupported"})", t.displayOffUnsupported()},
      {R"({"error": "noBuiltIn"})", t.noBuiltInDisplay()},
      {R"({"error": "configRefused:7"})", t.displayConfigRefused()},
      {R"({"error": "refused:-50"})", t.displayRefused(-50)},
      {R"({"error": "refused"})", t.displayRefused(0)},
      {R"({"error": "refused:x:12"})", t.displayRefused(12)},
      {R"({"error": "refused:abc"})", t.displayRefused(0)},
      {R"({"error": "refused:99999999999"})", t.displayRefused(0)},
      {R"({"error": "notApplied:1004"})", t.displayNotApplied(1004)},
      {R"({"error": "busy"})", "busy"},
      {R"({"error": "busy:3"})", "busy:3"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode<DisplayStatus>(c.json).errorText(), c.text) << c.json;
  EXPECT_EQ(t.displayRefused(-50), "The X server refused (code -50)");
}

}  // namespace
}  // namespace mosaro
