#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/LayoutEnums.h"
#include "model/LayoutNode.h"
#include "model/OrderedMap.h"
#include "model/WindowPlace.h"

namespace mosaro {

// The fields of a new zone with their defaults; no id means a new id. Designated initializers name
// the fields to set: ZoneNode::make({.weight = 2, .apps = {"com.example.mail"}}).
struct ZoneFields {
  std::optional<std::string> id{};
  double weight = 1.0;
  std::vector<std::string> apps{};
  bool stack = true;
  StackSide stackSide = StackSide::automatic;
  double stackPosition = 0.5;
  bool stackInside = false;
  OrderedMap<WindowPlace> places{};
  OrderedMap<std::string> titles{};
};

// A leaf of a preset tree: the applications whose windows it takes and how those windows sit.
class ZoneNode : public LayoutNode {
 public:
  using Fields = ZoneFields;

  ZoneNode();
  explicit ZoneNode(Fields fields);
  static ZonePtr make(Fields fields = {}) { return std::make_shared<ZoneNode>(std::move(fields)); }

  std::vector<std::string> apps;  // ordered; also orders the zone's windows
  bool stack = true;              // several windows stack over each other instead of dividing the zone
  StackSide stackSide = StackSide::automatic;
  double stackPosition = 0.5;  // switcher position along the bar, 0 = start, 1 = end
  bool stackInside = false;    // the bar lies inside the windows' area
  OrderedMap<WindowPlace> places;  // bundle id -> where that application's window sits
  OrderedMap<std::string> titles;  // bundle id -> title piece its windows must contain to come here

  // The title piece for `bundle`, or empty when there is none.
  std::string titleFor(const std::string& bundle) const;

  // "type", "id", "weight", "apps", then only the members that differ from their defaults.
  json::Json toJson() const override;
  static ZonePtr fromJson(const json::Reader& object);
};

}  // namespace mosaro
