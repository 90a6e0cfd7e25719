/*
 * Builds the tree that is shown while empty zones are hidden, and carries changed weights back to
 * the preset. Pruning reuses the zone objects but remakes the splits that survive, since their
 * child lists can differ from those of the source. The remade splits are collected on the way, and
 * their ids are the link by which writeBack() finds the originals.
 */
#include "model/LiveLayout.h"

#include <algorithm>

#include "model/ZoneNode.h"

namespace mosaro {
namespace {

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool hidesAZone(const Layout& source, const std::vector<std::string>& shown) {
  if (!source.collapseEmpty) return false;
  const std::vector<ZonePtr> zones = source.zones();
  return std::any_of(zones.begin(), zones.end(), [&](const ZonePtr& zone) { return !contains(shown, zone->id); });
}

// Works bottom up: a split whose children all vanish returns null and so drops out of its parent
// too. A split left with one child is still remade, keeping its id and weight. Inner splits enter
// `splits` before those around them.
NodePtr prune(const NodePtr& node, const std::vector<std::string>& shown, std::vector<SplitPtr>& splits) {
  if (node->isZone()) return contains(shown, node->id) ? node : nullptr;
  const SplitNode& split = *node->asSplit();
  std::vector<NodePtr> children;
  for (const NodePtr& child : split.children) {
    if (NodePtr kept = prune(child, shown, splits)) children.push_back(std::move(kept));
  }
  if (children.empty()) return nullptr;
  SplitPtr copy = SplitNode::make(split.axis, std::move(children), split.id, split.weight);
  splits.push_back(copy);
  return copy;
}

}  // namespace

NodePtr LiveLayout::shownRoot(const Layout& source, const std::vector<std::string>& shown,
                              std::vector<SplitPtr>* splits) {
  if (!source.root || !hidesAZone(source, shown)) return source.root;
  std::vector<SplitPtr> made;
  NodePtr root = prune(source.root, shown, made);
  if (splits) *splits = std::move(made);
  return root ? root : ZoneNode::make();
}

LiveLayout::LiveLayout(Layout& source, const std::vector<std::string>& shown) : source_(&source) {
  if (!source.root || !hidesAZone(source, shown)) return;
  NodePtr root = shownRoot(source, shown, &splits_);
  // The hidden zones are already gone from this tree, so collapseEmpty is off in the copy.
  pruned_.emplace(source.name, std::move(root),
                  LayoutOptions{.id = source.id, .collapseEmpty = false, .gap = source.gap});
}

void LiveLayout::writeBack() {
  for (const SplitPtr& split : splits_) {
    // An id that the source no longer has is skipped. Zones need no step here, because both trees
    // share them.
    if (const NodePtr original = source_->find(split->id)) original->weight = split->weight;
  }
}

}  // namespace mosaro
