/*
 * Builds the leaf of a preset tree and converts it to and from JSON. Writing leaves out settings
 * that equal their defaults, and reading puts those defaults back, so the two sides must agree on
 * them. Reading gathers everything into Fields first and creates the node only at the end, once
 * every member has been read.
 */
#include "model/ZoneNode.h"

#include <nlohmann/json.hpp>

#include "json/Reader.h"
#include "model/Decoding.h"

namespace mosaro {

ZoneNode::ZoneNode() : ZoneNode(Fields{}) {}

ZoneNode::ZoneNode(Fields fields)
    : LayoutNode(NodeKind::zone, std::move(fields.id), fields.weight),
      apps(std::move(fields.apps)),
      stack(fields.stack),
      stackSide(fields.stackSide),
      stackPosition(fields.stackPosition),
      stackInside(fields.stackInside),
      places(std::move(fields.places)),
      titles(std::move(fields.titles)) {}

std::string ZoneNode::titleFor(const std::string& bundle) const {
  // An absent entry and an empty piece look the same to the caller.
  const std::string* piece = titles.find(bundle);
  return piece ? *piece : std::string();
}

json::Json ZoneNode::toJson() const {
  json::Json out = json::Json::object();
  // Ten is the most members this object can get: four fixed ones and six optional ones.
  out.get_ref<json::Json::object_t&>().reserve(10);  // as Layout::toJson
  out["type"] = "zone";
  out["id"] = id;
  out["weight"] = json::jd(weight);
  out["apps"] = apps;
  if (!stack) out["stack"] = false;
  if (stackSide != StackSide::automatic) out["stackSide"] = name(stackSide);
  // 0.5 is exact in binary, so comparing with `!=` reliably recognises an untouched default.
  if (stackPosition != 0.5) out["stackPos"] = json::jd(stackPosition);
  if (stackInside) out["stackIn"] = true;
  if (!places.empty()) {
    json::Json map = json::Json::object();
    for (const auto& [bundle, place] : places) json::addNewMember(map, bundle, place.toJson());
    out["places"] = std::move(map);
  }
  if (!titles.empty()) {
    json::Json map = json::Json::object();
    for (const auto& [bundle, piece] : titles) json::addNewMember(map, bundle, piece);
    out["titles"] = std::move(map);
  }
  return out;
}

ZonePtr ZoneNode::fromJson(const json::Reader& object) {
  object.requireObject();
  Fields fields;
  fields.id = decoding::optionalText(object, "id");
  fields.weight = object.number("weight", 1.0);
  for (const json::Reader& item : object.array("apps")) fields.apps.push_back(decoding::asText(item));
  fields.stack = object.boolean("stack", true);
  // An old or foreign side name is no reason to lose the preset.
  if (object.has("stackSide") && object.member("stackSide").value().is_string()) {
    // A name that is not in the table falls back to automatic, as does a value that is not text.
    fields.stackSide = stackSideNames().find(object.member("stackSide").asString()).value_or(StackSide::automatic);
  }
  // `stackPos` wins when both members are present. Without it, a textual `stackAlign` is
  // translated: "start" gives 0, "end" gives 1 and other words give 0.5. toJson writes only
  // `stackPos`, so the word form disappears on the next save.
  if (object.has("stackPos")) {
    fields.stackPosition = object.number("stackPos");
  } else if (object.has("stackAlign") && object.member("stackAlign").value().is_string()) {
    const std::string align = object.member("stackAlign").asString();
    fields.stackPosition = align == "start" ? 0.0 : align == "end" ? 1.0 : 0.5;
  }
  fields.stackInside = object.boolean("stackIn");
  // Unlike a side name, a malformed place is not forgiven: with fewer than four numbers
  // WindowPlace::fromJson fails, and the zone with it.
  for (const auto& [bundle, place] : object.entries("places")) {
    fields.places.set(decoding::repaired(bundle), WindowPlace::fromJson(place));
  }
  for (const auto& [bundle, piece] : object.entries("titles")) {
    fields.titles.set(decoding::repaired(bundle), decoding::asText(piece));
  }
  return make(std::move(fields));
}

}  // namespace mosaro
