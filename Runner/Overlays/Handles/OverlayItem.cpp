/*
 * Turns the JSON list of handles into OverlayItem values and takes the desktop out of a group key.
 * Parsing is lenient by field: a value of the wrong type leaves that field at its default, while a
 * list element that is not an object empties the whole result. The functions keep no state between
 * calls.
 */
#include "Overlays/Handles/OverlayItem.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <limits>

#include "Overlays/OverlayJson.h"

namespace mosaro::host {
namespace {

std::optional<std::string> text(const JsonValue& o, const char* key) {
  const auto it = o.find(key);
  if (it == o.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A decimal window number in the 32-bit unsigned range, an optional sign in front.
std::optional<std::uint32_t> windowNumber(const std::string& key) {
  // The sign is stripped by hand because from_chars takes no plus, and no minus for an unsigned
  // type. "+12" gives 12, while "+-5" fails on its second sign.
  std::string_view digits = key;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The end check refuses trailing characters, so "12a" is no number.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  // Parsing into 64 bits lets 4294967296 be refused here instead of wrapping to 0 in the cast.
  // "-0" passes as 0.
  if (value > std::numeric_limits<std::uint32_t>::max() || (negative && value != 0)) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

// A missing axis counts differently by kind: a stack gets false, a divider true. An unknown or
// missing kind becomes a divider.
OverlayKind OverlayKind::decode(const std::optional<std::string>& kind, const std::optional<std::string>& axis) {
  if (kind == "stack") return stack(axis == "x");
  if (kind == "knob") return knob();
  return divider(axis != "y");
}

std::vector<OverlayItem> overlayItems(const JsonValue& list) {
  std::vector<OverlayItem> out;
  if (!list.is_array()) return out;
  // Checked before anything is built, so a malformed list never yields part of its items.
  for (const auto& o : list)
    if (!o.is_object()) return {};
  for (const auto& o : list) {
    OverlayItem item;
    item.id = text(o, "id");
    if (const auto f = o.find("frame"); f != o.end()) {
      const auto r = overlayjson::rect(*f);
      if (r && r->isFinite()) item.frame = r;
    }
    item.kind = OverlayKind::decode(text(o, "kind"), text(o, "axis"));
    if (const auto apps = o.find("apps"); apps != o.end() && apps->is_array()) {
      for (const auto& a : *apps) {
        if (!a.is_object()) continue;
        StackApp app;
        app.bundle = text(a, "bundle").value_or("");
        if (const auto c = a.find("count"); c != a.end() && c->is_number_integer()) app.count = c->get<std::int64_t>();
        if (const auto f = a.find("front"); f != a.end() && f->is_boolean()) app.front = f->get<bool>();
        item.apps.push_back(std::move(app));
      }
    }
    if (const auto ws = o.find("windows"); ws != o.end() && ws->is_array()) {
      for (const auto& w : *ws) {
        if (w.is_number_unsigned() && w.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max())
          item.windows.push_back(static_cast<std::uint32_t>(w.get<std::uint64_t>()));
      }
    }
    if (const auto owners = o.find("windowApps"); owners != o.end() && owners->is_object()) {
      for (const auto& [key, bundle] : owners->items()) {
        const auto wid = windowNumber(key);
        // Keys such as "7" and "+7" name the same window, and the one visited later wins.
        if (wid && bundle.is_string()) item.windowApps[*wid] = bundle.get<std::string>();
      }
    }
    if (const auto inside = o.find("inside"); inside != o.end() && inside->is_boolean()) item.inside = inside->get<bool>();
    out.push_back(std::move(item));
  }
  return out;
}

// "a@b" gives "b" and "@a@b@c" gives "b@c", since the rest stays whole after the first piece. "a"
// and "a@" give none.
std::optional<std::string> groupDesktop(const std::string& group) {
  // Pieces split at "@", empty ones left out; the first piece found ends the splitting.
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= group.size()) {
    if (!pieces.empty()) {
      if (start < group.size()) pieces.push_back(group.substr(start));
      break;
    }
    const std::size_t at = group.find('@', start);
    const std::string piece = group.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (!piece.empty()) pieces.push_back(piece);
    if (at == std::string::npos) break;
    start = at + 1;
  }
  if (pieces.size() != 2) return std::nullopt;
  return pieces[1];
}

}  // namespace mosaro::host
