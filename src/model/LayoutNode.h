#pragma once

#include <memory>
#include <optional>
#include <string>

#include "json/Json.h"

namespace mosaro {

namespace json {
class Reader;
}

class LayoutNode;
class ZoneNode;
class SplitNode;

// Nodes are shared: a tree owns its nodes, and a pruned view of a tree (live layouts) may hold the very
// same zone objects, so that edits through either reach both.
using NodePtr = std::shared_ptr<LayoutNode>;
using ZonePtr = std::shared_ptr<ZoneNode>;
using SplitPtr = std::shared_ptr<SplitNode>;

// A new id for a preset or a node: the id clock's time in microseconds in base 36, then a process-wide
// running counter in base 36.
std::string newNodeId();

enum class NodeKind { zone, split };

// A node of a preset tree: a zone (leaf) or a split (inner node). Nodes are mutable objects edited in
// place; they are never copied implicitly, because a copied split would share its children.
class LayoutNode {
 public:
  // Deepest nesting of nodes that fromJson() accepts; the root is at depth 1.
  static constexpr int kMaxDepth = 64;

  virtual ~LayoutNode() = default;
  LayoutNode(const LayoutNode&) = delete;
  LayoutNode& operator=(const LayoutNode&) = delete;

  std::string id;       // unique within the preset
  double weight = 1.0;  // share of the parent split's length relative to the siblings

  NodeKind kind() const { return kind_; }
  bool isZone() const { return kind_ == NodeKind::zone; }
  bool isSplit() const { return kind_ == NodeKind::split; }
  // This node as its kind, or null when it is the other kind.
  ZoneNode* asZone();
  const ZoneNode* asZone() const;
  SplitNode* asSplit();
  const SplitNode* asSplit() const;

  virtual json::Json toJson() const = 0;

  // A split when the object's "type" is "split", a zone for anything else or no "type". Throws
  // DecodeError naming the path on a wrong type, an unknown enumeration name or nesting deeper than
  // kMaxDepth.
  static NodePtr fromJson(const json::Reader& object);

 protected:
  // No id means a new id.
  LayoutNode(NodeKind kind, std::optional<std::string> id, double weight);

  // Reads a node found at `depth` (the root is 1).
  static NodePtr fromJsonAt(const json::Reader& object, int depth);

 private:
  NodeKind kind_;
};

// The node as a shared zone or split, or null when it is the other kind (or null).
ZonePtr sharedZone(const NodePtr& node);
SplitPtr sharedSplit(const NodePtr& node);

}  // namespace mosaro
