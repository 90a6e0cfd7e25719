/*
 * Keeps a layout as a tree whose leaves are zones and whose inner nodes are splits, and edits,
 * copies and stores that tree. Nodes are looked up by id from the root, and the pointers returned
 * lead to the live nodes, so changing one changes the layout. splitZone and removeZone work on the
 * parent's child list and treat the root, which has no parent, as its own case. copy and
 * snapshotOf both build separate trees, the first with new ids, the second with the same ones.
 */
#include "model/Layout.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <nlohmann/json.hpp>

#include "json/Reader.h"
#include "model/ConfigSnapshot.h"
#include "model/Decoding.h"

namespace mosaro {
namespace {

// Walks depth first in child order, which fixes the order of zones() and of everything built on
// it. A node that is not a zone must be a split, as asSplit is used without a check.
void collectZones(const NodePtr& node, std::vector<ZonePtr>& out) {
  if (ZonePtr zone = sharedZone(node)) {
    out.push_back(std::move(zone));
    return;
  }
  for (const NodePtr& child : node->asSplit()->children) collectZones(child, out);
}

// Tests the node before its children, so if an id occurs twice the first one in depth-first order
// is found.
NodePtr findNode(const NodePtr& node, const std::string& id) {
  if (node->id == id) return node;
  if (const SplitNode* split = node->asSplit()) {
    for (const NodePtr& child : split->children) {
      if (NodePtr found = findNode(child, id)) return found;
    }
  }
  return nullptr;
}

// Gives the split that directly holds the node. It is null for an unknown id and for the root, so
// callers cannot tell these two apart from the result alone.
SplitPtr findParent(const NodePtr& node, const std::string& id) {
  const SplitPtr split = sharedSplit(node);
  if (!split) return nullptr;
  for (const NodePtr& child : split->children) {
    if (child->id == id) return split;
    if (SplitPtr found = findParent(child, id)) return found;
  }
  return nullptr;
}

// A fresh copy of the tree with new ids, zones keeping only their weight and applications.
NodePtr freshCopy(const LayoutNode& node) {
  // Stack settings, places and titles are left behind. No id is passed, nor is one for the split
  // below, so every node of the copy gets its own.
  if (const ZoneNode* zone = node.asZone()) return ZoneNode::make({.weight = zone->weight, .apps = zone->apps});
  const SplitNode& split = *node.asSplit();
  std::vector<NodePtr> children;
  children.reserve(split.children.size());
  for (const NodePtr& child : split.children) children.push_back(freshCopy(*child));
  return SplitNode::make(split.axis, std::move(children), std::nullopt, split.weight);
}

// The same tree with the same ids and members, sharing no node.
NodePtr sameCopy(const LayoutNode& node) {
  if (const ZoneNode* zone = node.asZone()) {
    // Each member has to be named here: one that is left out would fall back to its default in the
    // snapshot without an error.
    return ZoneNode::make({.id = zone->id,
                           .weight = zone->weight,
                           .apps = zone->apps,
                           .stack = zone->stack,
                           .stackSide = zone->stackSide,
                           .stackPosition = zone->stackPosition,
                           .stackInside = zone->stackInside,
                           .places = zone->places,
                           .titles = zone->titles});
  }
  const SplitNode& split = *node.asSplit();
  std::vector<NodePtr> children;
  children.reserve(split.children.size());
  for (const NodePtr& child : split.children) children.push_back(sameCopy(*child));
  return SplitNode::make(split.axis, std::move(children), split.id, split.weight);
}

// True when a line break occurs anywhere in the text, not just at its end.
bool isLineEnd(std::string_view text) {
  return text.find('\n') != std::string_view::npos || text.find('\r') != std::string_view::npos ||
         text.find("\u2028") != std::string_view::npos || text.find("\u2029") != std::string_view::npos;
}

}  // namespace

// Decides whether a stored name looks generated; fromJson relies on it when a layout has no
// autoName member. Accepted are the two bare names, the first one followed by " · " and any text
// on one line, and the second one followed by a space and digits.
bool isOldAutomaticName(const std::string& name) {
  const std::string_view text = name;
  const std::string_view tiles = "Плитки";
  const std::string_view tilesDot = "Плитки · ";
  const std::string_view fresh = "Новые плитки";
  if (text == tiles || text == fresh) return true;
  if (text.starts_with(tilesDot)) return !isLineEnd(text.substr(tilesDot.size()));
  // The size test demands at least one character after the space, because all_of is true for an
  // empty range. "Новые плитки 2" passes; the same name with only a trailing space does not. Sizes
  // are in UTF-8 bytes on both sides.
  if (text.starts_with(fresh) && text.size() > fresh.size() + 1 && text[fresh.size()] == ' ') {
    const std::string_view digits = text.substr(fresh.size() + 1);
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  }
  return false;
}

std::uint64_t newLayoutInstance() {
  static std::atomic<std::uint64_t> last{0};
  // The atomic increment gives each caller a different number, from several threads too. The first
  // is 1, so 0 is not handed out in practice.
  return ++last;
}

// The names inside the parentheses are the parameters, not the members. A missing id gets a new
// one and a null root becomes a single zone, so the other methods can use root without a null
// check.
Layout::Layout(std::string name, NodePtr root, LayoutOptions options)
    : id(options.id ? std::move(*options.id) : newNodeId()),
      name(std::move(name)),
      root(root ? std::move(root) : ZoneNode::make()),
      display(options.display),
      autoApply(options.autoApply),
      collapseEmpty(options.collapseEmpty),
      gap(options.gap),
      desktop(std::move(options.desktop)),
      saveEdits(options.saveEdits),
      edgeFollow(options.edgeFollow),
      autoName(options.autoName),
      unusedSince(options.unusedSince) {}

std::vector<ZonePtr> Layout::zones() const {
  std::vector<ZonePtr> out;
  collectZones(root, out);
  return out;
}

NodePtr Layout::find(const std::string& nodeId) const { return findNode(root, nodeId); }

SplitPtr Layout::parentOf(const std::string& nodeId) const { return findParent(root, nodeId); }

std::vector<std::string> Layout::bundles() const {
  std::vector<std::string> out;
  for (const ZonePtr& zone : zones()) {
    for (const std::string& bundle : zone->apps) {
      // Keeps the first appearance only, so the result has no duplicates and follows the zone
      // order. The search is linear.
      if (std::find(out.begin(), out.end(), bundle) == out.end()) out.push_back(bundle);
    }
  }
  return out;
}

// Puts a new zone after the given one along the axis and returns it, or null when the id is not a
// zone. If the parent already runs along that axis, the new zone becomes a sibling; otherwise a
// nested split takes the zone's place. A zone of weight 1 becomes two siblings of 0.5 in the first
// case, and in the second a split of weight 1 holding both.
ZonePtr Layout::splitZone(const std::string& zoneId, SplitAxis axis) {
  const ZonePtr zone = sharedZone(find(zoneId));
  if (!zone) return nullptr;
  const SplitPtr parent = parentOf(zoneId);
  ZonePtr added = ZoneNode::make();
  if (parent) {
    const auto at = std::find(parent->children.begin(), parent->children.end(), zone);
    if (at == parent->children.end()) return nullptr;  // the id names two nodes; touch neither
    if (parent->axis == axis) {
      // Sharing the old weight leaves the sum of the siblings unchanged, so the other zones keep
      // their size.
      zone->weight /= 2;
      added->weight = zone->weight;
      parent->children.insert(at + 1, added);
      return added;
    }
    *at = SplitNode::make(axis, {zone, added}, std::nullopt, zone->weight);
  } else {
    // Without a parent the zone is the root itself, so the new split becomes the root.
    root = SplitNode::make(axis, {zone, added}, std::nullopt, zone->weight);
  }
  // Must come after the new split is made, since the split takes over the zone's old weight.
  // Inside the split the zone starts again from 1.
  zone->weight = 1.0;
  return added;
}

// Takes a zone out and removes a split left with a single child. With zones A and B in a split of
// weight 2, removing A puts B in the split's place with weight 2.
bool Layout::removeZone(const std::string& zoneId) {
  const SplitPtr parent = parentOf(zoneId);
  // The root has no parent, so a layout made of one zone is refused.
  if (!parent) return false;
  auto& children = parent->children;
  // Refuses when a direct child with this id is a split, which would otherwise go together with
  // all its zones.
  const bool onlyZones = std::all_of(children.begin(), children.end(),
                                     [&](const NodePtr& child) { return child->id != zoneId || child->isZone(); });
  if (!onlyZones) return false;
  std::erase_if(children, [&](const NodePtr& child) { return child->id == zoneId; });
  if (children.size() == 1) {
    // A pointer of its own, not a reference into children, so it does not depend on the split that
    // is about to be replaced.
    const NodePtr remaining = children.front();
    // The child now stands among the split's former siblings, so it needs the split's weight for
    // the space there to stay divided as before.
    remaining->weight = parent->weight;
    if (const SplitPtr grandparent = parentOf(parent->id)) {
      // Compares pointers rather than ids, so only this very split is replaced.
      const auto at = std::find(grandparent->children.begin(), grandparent->children.end(), parent);
      if (at != grandparent->children.end()) *at = remaining;
    } else if (root == parent) {
      root = remaining;
    }
  }
  return true;
}

// Makes an independent layout under a new name. Its id is left out and so created anew,
// unusedSince starts empty, and autoName is false because the name was given by the caller.
Layout Layout::copy(std::string newName) const {
  return Layout(std::move(newName), freshCopy(*root),
                {.display = display,
                 .autoApply = autoApply,
                 .collapseEmpty = collapseEmpty,
                 .gap = gap,
                 .desktop = desktop,
                 .saveEdits = saveEdits,
                 .edgeFollow = edgeFollow,
                 .autoName = false});
}

// Same ids and members but no shared nodes, so later edits to the layout's tree do not reach the
// snapshot. A new Layout member must be added here as well as in copy, toJson and fromJson.
Layout snapshotOf(const Layout& layout) {
  return Layout(layout.name, sameCopy(*layout.root),
                {.id = layout.id,
                 .display = layout.display,
                 .autoApply = layout.autoApply,
                 .collapseEmpty = layout.collapseEmpty,
                 .gap = layout.gap,
                 .desktop = layout.desktop,
                 .saveEdits = layout.saveEdits,
                 .edgeFollow = layout.edgeFollow,
                 .autoName = layout.autoName,
                 .unusedSince = layout.unusedSince});
}

json::Json Layout::toJson() const {
  json::Json out = json::Json::object();
  // Room for every member first: a member of an ordered object is copied, subtree and all, each time
  // the members grow.
  out.get_ref<json::Json::object_t&>().reserve(12);
  // Twelve is the number of members written when all the optional ones are present; a new member
  // needs a higher reserve.
  out["id"] = id;
  out["name"] = name;
  out["root"] = root->toJson();
  // Qualified because the member called name would otherwise hide the function.
  out["display"] = mosaro::name(display);
  out["auto"] = mosaro::name(autoApply);
  out["collapseEmpty"] = collapseEmpty;
  out["gap"] = json::jd(gap);
  if (desktop) out["desktop"] = *desktop;
  // saveEdits is written only when true and edgeFollow only when false.
  if (saveEdits) out["saveEdits"] = true;
  if (!edgeFollow) out["edgeFollow"] = false;
  out["autoName"] = autoName;
  if (unusedSince) out["unusedSince"] = json::formatLocalDateTime(*unusedSince);
  return out;
}

Layout Layout::fromJson(const json::Reader& object) {
  object.requireObject();
  LayoutOptions options;
  options.id = decoding::optionalText(object, "id");
  // Kept in a local because autoName below may have to be worked out from it, before it is moved
  // into the layout.
  std::string layoutName = decoding::text(object, "name", kDefaultLayoutName);
  const json::Reader rootMember = decoding::required(object, "root");
  NodePtr root = LayoutNode::fromJson(rootMember);
  options.display = displayTargetNames().strict(object, "display", DisplayTarget::main);
  options.autoApply = autoApplyNames().strict(object, "auto", AutoApply::never);
  options.collapseEmpty = object.boolean("collapseEmpty", true);
  options.gap = object.number("gap", 8.0);
  options.desktop = decoding::optionalText(object, "desktop");
  options.saveEdits = object.boolean("saveEdits");
  options.edgeFollow = object.boolean("edgeFollow", true);
  // A stored value wins; only a layout without the member is judged by its name.
  options.autoName = object.optionalBoolean("autoName").value_or(isOldAutomaticName(layoutName));
  // An empty text counts as no date and is not parsed.
  if (const auto since = object.optionalString("unusedSince"); since && !since->empty()) {
    options.unusedSince = json::parseLocalDateTime(*since);
  }
  return Layout(std::move(layoutName), std::move(root), std::move(options));
}

}  // namespace mosaro
