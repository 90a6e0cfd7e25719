/*
 * Turns JSON text into the request structures that the panels show. Each public reader hands its
 * text to the cinterface parser and then picks members out one at a time through small typed
 * helpers, so a missing or mistyped member falls back to a default instead of failing the whole
 * request. Rectangles go through rect, and tile pictures and lists through objects, which are
 * stricter and reject a value as a whole. No state is kept between calls.
 */
#include "Overlays/OverlayJson.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "Engine/CInterfaceSupport.h"

namespace mosaro::host::overlayjson {

// Checks all members, not just the four it reads: {"x": 1, "name": "a"} gives none, while {} gives
// a rectangle of zeros. Finiteness is not part of the check; toast and preview test isFinite on
// the result themselves.
std::optional<platform::Rect> rect(const JsonValue& value) {
  if (!value.is_object()) return std::nullopt;
  for (const auto& [key, member] : value.items())
    if (!member.is_number()) return std::nullopt;
  const auto number = [&](const char* key) { return value.contains(key) ? value[key].get<double>() : 0.0; };
  return platform::Rect::make(number("x"), number("y"), number("w"), number("h"));
}

namespace {

// A string of another kind is not converted: a number under the key reads as the empty string, the
// same as a missing member.
std::string text(const JsonValue& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

double number(const JsonValue& object, const char* key, double fallback) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return fallback;
  // A value that is not finite takes the fallback too, so tile and hint positions stay usable in
  // arithmetic.
  const double v = it->get<double>();
  return std::isfinite(v) ? v : fallback;
}

// An array of objects; anything else, or an array holding anything but objects, reads as empty.
std::vector<JsonValue> objects(const JsonValue& object, const char* key) {
  // One element of another kind empties the whole list, so a caller gets either the complete array
  // or nothing and can read members without checking the element again.
  const auto it = object.find(key);
  if (it == object.end() || !it->is_array()) return {};
  for (const auto& element : *it)
    if (!element.is_object()) return {};
  return {it->begin(), it->end()};
}

std::vector<ToastTile> tiles(const JsonValue& object, const char* key) {
  std::vector<ToastTile> out;
  for (const auto& t : objects(object, key)) {
    ToastTile tile;
    tile.rect = platform::Rect::make(number(t, "x", 0), number(t, "y", 0), number(t, "w", 0), number(t, "h", 0));
    // The parser holds non-negative integers as unsigned and negative ones as signed, so each is
    // compared in its own type before the narrowing cast. 3000000000 is above the int limit of
    // 2147483647 and becomes -1; 2.0 counts as a float and leaves the tile's default tint.
    if (const auto tint = t.find("tint"); tint != t.end() && tint->is_number_integer()) {
      // An index beyond any tint reads as one, and so takes the fill of no tint.
      const bool fits = tint->is_number_unsigned()
                            ? tint->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                            : tint->get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                  tint->get<std::int64_t>() <= std::numeric_limits<int>::max();
      tile.tint = fits ? static_cast<int>(tint->get<std::int64_t>()) : -1;
    }
    out.push_back(tile);
  }
  return out;
}

}  // namespace

ToastRequest toast(const char* json) {
  const JsonValue o = cinterface::readJsonObject(json);
  ToastRequest r;
  r.id = text(o, "id");
  // An unusable anchor is dropped on its own; the toast is still read and simply has none.
  if (const auto a = o.find("anchor"); a != o.end()) {
    const auto rectangle = rect(*a);
    if (rectangle && rectangle->isFinite()) r.anchor = rectangle;
  }
  r.card.title = text(o, "title");
  r.card.text = text(o, "text");
  r.card.icon = text(o, "icon");
  for (const auto& b : objects(o, "buttons")) r.card.buttons.push_back({text(b, "id"), text(b, "title")});
  for (const auto& e : objects(o, "options")) {
    // The option starts unselected, and only a JSON boolean changes that; 1 or "true" does not.
    ToastOption option{text(e, "id"), text(e, "title"), text(e, "subtitle"), tiles(e, "tiles"), false};
    if (const auto s = e.find("selected"); s != e.end() && s->is_boolean()) option.selected = s->get<bool>();
    r.card.options.push_back(std::move(option));
  }
  r.card.picture = tiles(o, "picture");
  if (const auto c = o.find("check"); c != o.end() && c->is_object()) r.card.check = CardControl{text(*c, "id"), text(*c, "title")};
  if (const auto c = o.find("closable"); c != o.end() && c->is_boolean()) r.card.closable = c->get<bool>();
  // A missing timeout gives 6 seconds, but an explicit 0 or negative number passes through, as it
  // asks for no count-down.
  r.timeout = number(o, "timeout", 6);
  return r;
}

// Uses the reader that can report failure, so {} still yields a hint with empty members while
// unreadable text yields none.
std::optional<HintRequest> hint(const char* json) {
  const auto read = cinterface::readJsonObjectIfAny(json);
  if (!read) return std::nullopt;
  const JsonValue& o = *read;
  HintRequest r;
  r.id = text(o, "id");
  r.text = text(o, "text");
  // The key stays optional rather than going through text, which keeps an empty string distinct
  // from no key.
  if (const auto k = o.find("key"); k != o.end() && k->is_string()) r.key = k->get<std::string>();
  r.counter = text(o, "counter");
  r.button = text(o, "button");
  r.x = number(o, "x", 0);
  r.y = number(o, "y", 0);
  return r;
}

PreviewRequest preview(const char* json) {
  PreviewRequest r;
  const JsonValue list = cinterface::readJsonArray(json);
  // The text is tried as an array first and read as an object only when that gives no elements, so
  // at most one of list and o has content. "[]" ends as the empty picture.
  const JsonValue o = list.empty() ? cinterface::readJsonObject(json) : JsonValue::object();
  const auto rectangle = [](const JsonValue& v) {
    auto found = rect(v);
    return found && found->isFinite() ? found : std::nullopt;
  };
  const JsonValue* zones = list.empty() ? nullptr : &list;
  if (const auto z = o.find("zones"); z != o.end() && z->is_array()) zones = &*z;
  // Unreadable zones are skipped singly, so two good zones and a bad one still show two;
  // highlightList, in contrast, gives up on the first bad element.
  if (zones)
    for (const auto& zone : *zones)
      if (const auto found = rectangle(zone)) r.zones.push_back(*found);
  if (const auto h = o.find("hot"); h != o.end()) r.hot = rectangle(*h);
  const auto label = o.find("label");
  const auto area = o.find("area");
  // The label needs both a string and a usable area; with either missing there is no label at all.
  if (label != o.end() && label->is_string() && area != o.end())
    if (const auto found = rectangle(*area)) r.label = std::make_pair(label->get<std::string>(), *found);
  return r;
}

std::vector<platform::Rect> highlightList(const char* json) {
  const JsonValue list = cinterface::readJsonArray(json);
  std::vector<platform::Rect> out;
  for (const auto& element : list) {
    const auto r = rect(element);
    // Returning here also discards the rectangles already collected, so a partly readable list
    // rings no windows.
    if (!r) return {};
    out.push_back(*r);
  }
  return out;
}

}  // namespace mosaro::host::overlayjson
