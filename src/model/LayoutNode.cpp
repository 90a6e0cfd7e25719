/*
 * Holds what zones and splits share: identity, downcasts by kind and the choice of reader for a
 * stored node. Reading starts at depth 1, and the depth is handed on to splits, while zones end
 * the descent.
 */
#include "model/LayoutNode.h"

#include <nlohmann/json.hpp>

#include "json/Ids.h"
#include "json/Reader.h"
#include "model/SplitNode.h"
#include "model/ZoneNode.h"

namespace mosaro {

std::string newNodeId() { return json::newId(); }

// Inside the parentheses `id` is the parameter, not the member. A given id is kept even when
// empty.
LayoutNode::LayoutNode(NodeKind kind, std::optional<std::string> id, double weight)
    : id(id ? std::move(*id) : newNodeId()), weight(weight), kind_(kind) {}

// The cast is unchecked and relies on kind_, so each subclass must pass its own kind to the
// constructor.
ZoneNode* LayoutNode::asZone() { return isZone() ? static_cast<ZoneNode*>(this) : nullptr; }
const ZoneNode* LayoutNode::asZone() const { return isZone() ? static_cast<const ZoneNode*>(this) : nullptr; }
SplitNode* LayoutNode::asSplit() { return isSplit() ? static_cast<SplitNode*>(this) : nullptr; }
const SplitNode* LayoutNode::asSplit() const { return isSplit() ? static_cast<const SplitNode*>(this) : nullptr; }

// The result shares ownership with `node`.
ZonePtr sharedZone(const NodePtr& node) {
  return node && node->isZone() ? std::static_pointer_cast<ZoneNode>(node) : nullptr;
}

SplitPtr sharedSplit(const NodePtr& node) {
  return node && node->isSplit() ? std::static_pointer_cast<SplitNode>(node) : nullptr;
}

NodePtr LayoutNode::fromJson(const json::Reader& object) { return fromJsonAt(object, 1); }

// Depth 64 is still read; 65 fails.
NodePtr LayoutNode::fromJsonAt(const json::Reader& object, int depth) {
  object.requireObject();
  // A tree this deep is no preset anyone made; refusing it keeps every recursive walk bounded.
  if (depth > kMaxDepth) object.fail("nested deeper than " + std::to_string(kMaxDepth) + " levels");
  const auto type = object.value().find("type");
  // The string test comes first because get_ref throws on another type; such a node goes to the
  // zone reader.
  if (type != object.value().end() && type->is_string() && type->get_ref<const std::string&>() == "split") {
    return SplitNode::fromJsonAt(object, depth);
  }
  return ZoneNode::fromJson(object);
}

}  // namespace mosaro
