/*
 * Maps the layout enumerations to fixed names for storage and logs, and two of them to interface
 * text. Each enumeration has one table, and the name() and describe() overloads pick it by
 * argument type. The title() overloads bypass these tables and ask the current texts instead. A
 * new enumerator therefore needs a table entry, and for DisplayTarget or StackSide also a title()
 * case.
 */
#include "model/LayoutEnums.h"

#include "strings/CurrentTexts.h"

namespace mosaro {

const json::EnumTable<SplitAxis>& splitAxisNames() {
  // Built on the first call and never deleted: the static is only a reference, so no destructor
  // runs at exit and code running that late can still use the table.
  static const auto& table =
      *new json::EnumTable<SplitAxis>("SplitAxis", {{SplitAxis::row, "row"}, {SplitAxis::column, "column"}});
  return table;
}

const json::EnumTable<StackSide>& stackSideNames() {
  // The first enumerator cannot share its stored name, because auto is a C++ keyword.
  static const auto& table = *new json::EnumTable<StackSide>("StackSide", {{StackSide::automatic, "auto"},
                                                              {StackSide::top, "top"},
                                                              {StackSide::bottom, "bottom"},
                                                              {StackSide::left, "left"},
                                                              {StackSide::right, "right"}});
  return table;
}

const json::EnumTable<DisplayTarget>& displayTargetNames() {
  static const auto& table = *new json::EnumTable<DisplayTarget>(
      "DisplayTarget",
      {{DisplayTarget::main, "main"}, {DisplayTarget::builtin, "builtin"}, {DisplayTarget::external, "external"}});
  return table;
}

const json::EnumTable<AutoApply>& autoApplyNames() {
  static const auto& table = *new json::EnumTable<AutoApply>("AutoApply", {{AutoApply::never, "never"},
                                                              {AutoApply::externalConnected, "externalConnected"},
                                                              {AutoApply::builtinOnly, "builtinOnly"}});
  return table;
}

const json::EnumTable<ZoneEdge>& zoneEdgeNames() {
  static const auto& table = *new json::EnumTable<ZoneEdge>(
      "ZoneEdge",
      {{ZoneEdge::left, "left"}, {ZoneEdge::top, "top"}, {ZoneEdge::right, "right"}, {ZoneEdge::bottom, "bottom"}});
  return table;
}

std::string_view name(SplitAxis value) { return splitAxisNames().name(value); }
std::string_view name(StackSide value) { return stackSideNames().name(value); }
std::string_view name(DisplayTarget value) { return displayTargetNames().name(value); }
std::string_view name(AutoApply value) { return autoApplyNames().name(value); }
std::string_view name(ZoneEdge value) { return zoneEdgeNames().name(value); }

std::string describe(SplitAxis value) { return splitAxisNames().describe(value); }
std::string describe(StackSide value) { return stackSideNames().describe(value); }
std::string describe(DisplayTarget value) { return displayTargetNames().describe(value); }
std::string describe(AutoApply value) { return autoApplyNames().describe(value); }
std::string describe(ZoneEdge value) { return zoneEdgeNames().describe(value); }

// Returns a string of its own, so a title kept by the caller does not follow a later change of
// texts.
std::string title(DisplayTarget value) {
  const Texts& t = texts();
  switch (value) {
    case DisplayTarget::main: return t.mainScreen();
    case DisplayTarget::builtin: return t.laptopScreen();
    case DisplayTarget::external: return t.externalMonitor();
  }
  // Reached only by a value outside the enumerators, such as one made by a cast. With no default
  // case, compilers can warn when a new enumerator is missing above.
  return {};
}

std::string title(StackSide value) {
  const Texts& t = texts();
  switch (value) {
    case StackSide::automatic: return t.sideAuto();
    case StackSide::top: return t.sideTop();
    case StackSide::bottom: return t.sideBottom();
    case StackSide::left: return t.sideLeft();
    case StackSide::right: return t.sideRight();
  }
  return {};
}

}  // namespace mosaro
