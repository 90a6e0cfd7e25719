/*
 * Turns a template choice into a fresh tree of zones and splits, and gives that choice its display
 * text. Building depends on order: a shared position in the groups moves on with each zone made,
 * so the zones are created before the splits that hold them. Groups still unused at the end go to
 * the zone made last.
 */
#include "model/LayoutTemplate.h"

#include <algorithm>

#include "model/SplitNode.h"
#include "model/ZoneNode.h"
#include "strings/CurrentTexts.h"

namespace mosaro {

NodePtr build(LayoutTemplate layoutTemplate, const std::vector<std::vector<std::string>>& groups) {
  std::size_t next = 0;
  ZonePtr last;
  // Captures by reference, so each call takes the next group, or an empty list once they run out,
  // and leaves its zone in `last` for the loop at the end.
  const auto zone = [&](double weight = 1.0) -> NodePtr {
    last = ZoneNode::make({.weight = weight, .apps = next < groups.size() ? groups[next++] : std::vector<std::string>{}});
    return last;
  };
  const auto split = [](SplitAxis axis, std::vector<NodePtr> children) {
    return SplitNode::make(axis, std::move(children));
  };
  // The zones are made in zone order, so the groups land in reading order.
  NodePtr root;
  switch (layoutTemplate) {
    case LayoutTemplate::single:
      root = zone();
      break;
    case LayoutTemplate::twoColumns: {
      // Declarators are initialized left to right, so `a` takes groups[0] and `b` takes groups[1].
      NodePtr a = zone(), b = zone();
      root = split(SplitAxis::row, {a, b});
      break;
    }
    case LayoutTemplate::threeColumns: {
      NodePtr a = zone(), b = zone(), c = zone();
      root = split(SplitAxis::row, {a, b, c});
      break;
    }
    case LayoutTemplate::wideCenter: {
      // Weights 1, 2 and 1 sum to 4, so the middle zone gets half of the width left after the
      // gaps.
      NodePtr a = zone(), b = zone(2), c = zone();
      root = split(SplitAxis::row, {a, b, c});
      break;
    }
    case LayoutTemplate::mainAndStack: {
      NodePtr main = zone(2), top = zone(), bottom = zone();
      root = split(SplitAxis::row, {main, split(SplitAxis::column, {top, bottom})});
      break;
    }
    case LayoutTemplate::grid: {
      NodePtr a = zone(), b = zone(), c = zone(), d = zone();
      root = split(SplitAxis::column, {split(SplitAxis::row, {a, b}), split(SplitAxis::row, {c, d})});
      break;
    }
  }
  // With twoColumns and five groups, groups[2] to groups[4] end up in the second zone. `last` is
  // set by then, because each case makes at least one zone.
  for (; next < groups.size(); ++next) {
    for (const std::string& bundle : groups[next]) {
      if (std::find(last->apps.begin(), last->apps.end(), bundle) == last->apps.end()) last->apps.push_back(bundle);
    }
  }
  return root;
}

std::string title(LayoutTemplate layoutTemplate) {
  const Texts& t = texts();
  switch (layoutTemplate) {
    case LayoutTemplate::single: return t.oneWindow();
    case LayoutTemplate::twoColumns: return t.twoColumns();
    case LayoutTemplate::threeColumns: return t.threeColumns();
    case LayoutTemplate::wideCenter: return t.wideCenter();
    case LayoutTemplate::mainAndStack: return t.mainAndTabs();
    case LayoutTemplate::grid: return t.grid();
  }
  return {};
}

}  // namespace mosaro
