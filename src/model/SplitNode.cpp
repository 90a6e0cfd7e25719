/*
 * Writes a split and its subtree to JSON and reads them back. toJson recurses through its
 * children's own toJson, while reading goes back through LayoutNode::fromJsonAt for each child and
 * hands a depth count down, so that nested splits end at a limit.
 */
#include "model/SplitNode.h"

#include <nlohmann/json.hpp>

#include "json/Reader.h"
#include "model/Decoding.h"

namespace mosaro {

SplitNode::SplitNode(SplitAxis axis, std::vector<NodePtr> children, std::optional<std::string> id, double weight)
    : LayoutNode(NodeKind::split, std::move(id), weight), axis(axis), children(std::move(children)) {}

int SplitNode::indexOf(const std::string& childId) const {
  for (std::size_t i = 0; i < children.size(); ++i) {
    // The first match wins if ids repeat. The list must hold no null pointer.
    if (children[i]->id == childId) return static_cast<int>(i);
  }
  return -1;
}

json::Json SplitNode::toJson() const {
  json::Json out = json::Json::object();
  out.get_ref<json::Json::object_t&>().reserve(5);  // as Layout::toJson
  out["type"] = "split";
  out["id"] = id;
  out["weight"] = json::jd(weight);
  out["axis"] = name(axis);
  json::Json list = json::Json::array();
  for (const NodePtr& child : children) list.push_back(child->toJson());
  out["children"] = std::move(list);
  return out;
}

SplitPtr SplitNode::fromJson(const json::Reader& object) { return fromJsonAt(object, 1); }

SplitPtr SplitNode::fromJsonAt(const json::Reader& object, int depth) {
  object.requireObject();
  // Checked before the children are read, so that the recursion stops here. fromJson starts at 1,
  // and a split at exactly kMaxDepth is still read.
  if (depth > kMaxDepth) object.fail("nested deeper than " + std::to_string(kMaxDepth) + " levels");
  std::optional<std::string> id = decoding::optionalText(object, "id");
  const double weight = object.number("weight", 1.0);
  const SplitAxis axis = splitAxisNames().strict(object, "axis", SplitAxis::row);
  std::vector<NodePtr> children;
  for (const json::Reader& child : object.array("children")) children.push_back(LayoutNode::fromJsonAt(child, depth + 1));
  return make(axis, std::move(children), std::move(id), weight);
}

}  // namespace mosaro
