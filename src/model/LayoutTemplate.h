#pragma once

#include <array>
#include <string>
#include <vector>

#include "model/LayoutNode.h"

namespace mosaro {

// The ready-made preset trees, in the order the interface offers them.
enum class LayoutTemplate { single, twoColumns, threeColumns, wideCenter, mainAndStack, grid };

inline constexpr std::array<LayoutTemplate, 6> kLayoutTemplates = {
    LayoutTemplate::single,     LayoutTemplate::twoColumns,   LayoutTemplate::threeColumns,
    LayoutTemplate::wideCenter, LayoutTemplate::mainAndStack, LayoutTemplate::grid};

// A new tree of the template. Its zones, in zone order, take the application groups in order; zones
// beyond the groups stay empty, and the applications of groups beyond the zones are added to the last
// zone unless it already lists them.
NodePtr build(LayoutTemplate layoutTemplate, const std::vector<std::vector<std::string>>& groups = {});

// The template's name for the interface, from the current text table.
std::string title(LayoutTemplate layoutTemplate);

}  // namespace mosaro
