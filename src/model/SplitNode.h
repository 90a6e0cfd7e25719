#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/LayoutEnums.h"
#include "model/LayoutNode.h"

namespace mosaro {

// An inner node of a preset tree: lays its children out along its axis, sharing the length by weight.
class SplitNode : public LayoutNode {
 public:
  // No id means a new id.
  SplitNode(SplitAxis axis, std::vector<NodePtr> children, std::optional<std::string> id = std::nullopt,
            double weight = 1.0);
  static SplitPtr make(SplitAxis axis, std::vector<NodePtr> children, std::optional<std::string> id = std::nullopt,
                       double weight = 1.0) {
    return std::make_shared<SplitNode>(axis, std::move(children), std::move(id), weight);
  }

  SplitAxis axis;
  std::vector<NodePtr> children;  // in order: leftmost or topmost first

  // The index of the child with `id`, or -1.
  int indexOf(const std::string& childId) const;

  // "type", "id", "weight", "axis", "children".
  json::Json toJson() const override;
  // Throws DecodeError as LayoutNode::fromJson does.
  static SplitPtr fromJson(const json::Reader& object);

 private:
  friend class LayoutNode;
  static SplitPtr fromJsonAt(const json::Reader& object, int depth);
};

}  // namespace mosaro
