#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/DateTime.h"
#include "json/Json.h"
#include "model/LayoutEnums.h"
#include "model/LayoutNode.h"
#include "model/SplitNode.h"
#include "model/ZoneNode.h"

namespace mosaro {

// A number no Layout object of this run had before.
std::uint64_t newLayoutInstance();

// The stored settings of a preset beside its name and tree, with their defaults; no id means a new id.
struct LayoutOptions {
  std::optional<std::string> id{};
  DisplayTarget display = DisplayTarget::main;
  AutoApply autoApply = AutoApply::never;
  bool collapseEmpty = true;
  double gap = 8.0;
  std::optional<std::string> desktop{};
  bool saveEdits = false;
  bool edgeFollow = true;
  bool autoName = false;
  std::optional<json::Timestamp> unusedSince{};
};

// A preset: a named tree that divides a screen into zones. A mutable object edited in place; it moves
// but is never copied implicitly (a copy would share its nodes). copy() makes a real duplicate.
class Layout {
 public:
  Layout(std::string name, NodePtr root, LayoutOptions options = {});
  Layout(Layout&&) = default;
  Layout& operator=(Layout&&) = default;
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;

  std::string id;
  std::string name;
  NodePtr root;
  DisplayTarget display = DisplayTarget::main;
  AutoApply autoApply = AutoApply::never;  // stored as "auto"
  bool collapseEmpty = true;               // zones without windows give their room to the others
  double gap = 8.0;                        // points between tiles and around them
  std::optional<std::string> desktop;      // an old form of desktop binding, kept to be moved away
  bool saveEdits = false;                  // edits on the desktop are kept at once
  bool edgeFollow = true;                  // neighbouring tiles follow a window edge moved by hand
  bool autoName = false;                   // the name was generated and may be regenerated
  std::optional<json::Timestamp> unusedSince;

  // Window key ("pid:wid") -> id of the zone the window was pinned to. Run time only, never stored.
  std::map<std::string, std::string> pins;
  // Which object this is, for the run: a preset read again, copied or made anew gets a new number, a
  // preset moved within or between lists keeps its own. Never stored.
  std::uint64_t instance = newLayoutInstance();

  // Every zone in zone order: depth first, children in list order. Every rule of the tiling model
  // that speaks of the first or the last zone means this order.
  std::vector<ZonePtr> zones() const;
  // The first node with `id`, depth first, each node before its children; null when there is none.
  NodePtr find(const std::string& nodeId) const;
  // The split that holds a child with `id`; null for the root and for unknown ids.
  SplitPtr parentOf(const std::string& nodeId) const;
  // Every application of every zone, in zone order and list order, each once.
  std::vector<std::string> bundles() const;

  // Splits the zone in two along `axis` (`row`: the new zone goes right of it, `column`: below it) and
  // answers the new, empty zone. Within a split of the same axis the zone's share is halved in place;
  // otherwise the zone is wrapped in a new split. An id that names no zone changes nothing and answers
  // null.
  ZonePtr splitZone(const std::string& zoneId, SplitAxis axis);
  // Removes the zone; a lone remaining sibling takes its parent's place and weight. False, with
  // nothing changed, for the root, an unknown id or the id of a split.
  bool removeZone(const std::string& zoneId);
  // A duplicate under a new name with new ids: every stored setting, but zones keep only their weight
  // and applications; autoName off, unusedSince and pins empty.
  Layout copy(std::string newName) const;

  // The stored form, members in their fixed order; optional members only when they differ from the
  // default. Throws EncodeError for a non-finite number.
  json::Json toJson() const;
  // Reads the stored form. Absent or null members take their defaults; a wrong type, an unknown
  // display or auto name, or a tree nested too deep throws DecodeError naming the path.
  static Layout fromJson(const json::Reader& object);
};

// The name a preset gets when its stored form has none.
inline constexpr const char* kDefaultLayoutName = "Плитки";

// True for the automatic names of older versions: "Плитки", "Плитки · …" and "Новые плитки"
// optionally followed by a space and digits.
bool isOldAutomaticName(const std::string& name);

}  // namespace mosaro
