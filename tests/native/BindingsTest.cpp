/*
 * Checks how the table of host functions is filled on demand and how values cross to and from the
 * host. Two lookup functions write the requested name to one list, which the fixture empties
 * before a test, so comparing that list shows when a name was looked up and how often. The last
 * two tests leave the lookups aside and use the fixture's engine over the fake host to check what
 * happens to integers on the way.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BridgeFixture.h"
#include "native/MosaroBindings.h"

namespace mosaro::testing {
namespace {

std::vector<std::string> lookups;

void* countedLookup(const char* name) {
  lookups.push_back(name);
  return lookUpHostSymbol(name);
}

void* emptyProcess(const char* name) {
  lookups.push_back(name);
  return nullptr;
}

class BindingsTest : public BridgeTest {
 protected:
  BindingsTest() { lookups.clear(); }
};

TEST_F(BindingsTest, MakingTheTableLooksNothingUpAndAMissingFunctionFailsEachUseUntilFound) {
  MosaroBindings bindings(emptyProcess);
  EXPECT_TRUE(lookups.empty());
  try {
    bindings.windows();
    FAIL() << "a missing function must fail";
  } catch (const MissingHostFunction& error) {
    EXPECT_EQ(error.name(), "mosaro_windows");
  }
  EXPECT_FALSE(bindings.windows.isBound());
  // A failed lookup is not remembered: the field stays unbound and this second use asks again,
  // which is why the same name appears twice in the list.
  EXPECT_THROW(bindings.windows(), MissingHostFunction);
  EXPECT_EQ(lookups, (std::vector<std::string>{"mosaro_windows", "mosaro_windows"}));
}

TEST_F(BindingsTest, AnEngineInAProcessWithoutTheHostFailsOnlyTheMethodThatNeedsIt) {
  Engine bare(loop, emptyProcess);
  EXPECT_THROW(bare.windows(), MissingHostFunction);
  EXPECT_THROW(bare.setMode(WindowMode::panel), MissingHostFunction);
  EXPECT_EQ(lookups, (std::vector<std::string>{"mosaro_windows", "mosaro_set_mode"}));
}

TEST_F(BindingsTest, AFieldIsLookedUpOnceAndKeptForLaterCalls) {
  MosaroBindings bindings(countedLookup);
  bindings.hideHint();
  bindings.hideHint();
  bindings.liveEnd();
  EXPECT_EQ(lookups, (std::vector<std::string>{"mosaro_hide_hint", "mosaro_live_end"}));
  EXPECT_TRUE(bindings.hideHint.isBound());
  EXPECT_FALSE(bindings.quit.isBound());
}

TEST_F(BindingsTest, ABooleanAnswerIsReadFromItsLowByteOnly) {
  const struct {
    std::uint32_t registerValue;
    bool expected;
  } rows[] = {{1, true}, {0xFFFFFF01u, true}, {0x80, true}, {0xFFFFFF00u, false}, {0x100, false}, {0, false}};
  for (const auto& row : rows) {
    host.answerRaw("mosaro_ax_trusted", row.registerValue);
    EXPECT_EQ(engine->trusted(), row.expected) << std::hex << row.registerValue;
  }
}

TEST_F(BindingsTest, WindowNumbersAboveTwoToTheThirtyFirstPassUnchangedAndIntegersKeepTheirLow32Bits) {
  WindowInfo window;
  window.pid = 77;
  // Larger than a signed 32-bit integer can hold; read as one, it would come out negative.
  window.wid = 3'000'000'000;
  engine->focusWindow(window);
  engine->measureSize(window);
  // 2^32 + 5 loses its upper half, so the host receives 5.
  engine->activateApp((std::int64_t{1} << 32) + 5);
  EXPECT_EQ(host.takeCalls(), (std::vector<HostCall>{
                                  {"mosaro_focus_window", {"77", "3000000000"}},
                                  {"mosaro_measure_min_size", {"77", "3000000000"}},
                                  {"mosaro_activate_app", {"5"}},
                              }));
}

}  // namespace
}  // namespace mosaro::testing
