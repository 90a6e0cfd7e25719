/*
 * Reads another application's accessibility tree into JSON and searches its menu bar for an item
 * by identifier. inspect starts at the application element and follows the focused window into
 * attributes and describe, and the menu bar into the recursive menu. menuItem walks the same bar
 * with the recursive find. A read that fails gives a default or leaves a member out, so one
 * unanswered attribute does not end the whole reading.
 */
#include "Engine/MenuReading.h"

#include <nlohmann/json.hpp>

#include "Engine/AXAttribute.h"
#include "Engine/LogText.h"
#include "common/Concat.h"

namespace mosaro::host {
namespace {

using platform::AXElement;
using platform::AXValue;

constexpr std::size_t kDescriptionLength = 160;  // characters

// The first `count` code points of valid UTF-8 text.
std::string firstCharacters(const std::string& text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size() && seen < count; ++seen) {
    // Steps over one lead byte and then its continuation bytes (10xxxxxx), so the cut never splits
    // a code point: for "aé€" and a count of 2, it ends after 3 bytes, at "aé".
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

// An element whose children cannot be read counts as a leaf, so menu and find simply stop there.
std::vector<AXElement> children(platform::Accessibility& ax, const AXElement& element) {
  return attribute<std::vector<AXElement>>(ax, element, "AXChildren").value_or(std::vector<AXElement>{});
}

}  // namespace

std::string Inspector::describe(const AXValue& value) {
  struct Describe {
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return numberText(d); }
    // The repair done here also gives firstCharacters the valid UTF-8 it relies on.
    std::string operator()(const std::string& s) const { return platformText(s); }
    std::string operator()(const platform::Point& p) const {
      return text::concat("(", numberText(p.x), ", ", numberText(p.y), ")");
    }
    std::string operator()(const platform::Size& s) const {
      return text::concat("(", numberText(s.width), ", ", numberText(s.height), ")");
    }
    std::string operator()(const platform::Rect& r) const { return rectText(r); }
    std::string operator()(const AXElement& e) const {
      return text::concat("<element ", std::to_string(e.pid), ":", std::to_string(e.id), ">");
    }
    std::string operator()(const std::vector<AXElement>& list) const {
      return text::concat("<", std::to_string(list.size()), " elements>");
    }
  };
  return std::visit(Describe{}, value);
}

JsonValue Inspector::attributes(platform::Accessibility& ax, const AXElement& element) {
  JsonValue out = JsonValue::object();
  std::vector<std::string> names;
  if (ax.copyAttributeNames(element, names) != platform::AXError::success) return out;
  for (const std::string& name : names) {
    if (name == "AXChildren") continue;
    AXValue value;
    // An attribute can be listed and still have no readable value; it is skipped and the others
    // are still reported.
    if (ax.copyAttributeValue(element, name, value) != platform::AXError::success) continue;
    out[platformText(name)] = firstCharacters(describe(value), kDescriptionLength);
  }
  return out;
}

JsonValue Inspector::inspect(platform::Platform& platform, std::int32_t pid) {
  if (pid < 1) return JsonValue{{"error", "no app"}};
  platform::Accessibility& ax = platform.accessibility();
  const AXElement app = applicationElement(ax, pid);
  JsonValue out = JsonValue::object();
  out["pid"] = pid;
  const auto running = platform.workspace().runningApplication(pid);
  out["app"] = running && running->localizedName ? platformText(*running->localizedName) : std::string();
  if (const auto window = attribute<AXElement>(ax, app, "AXFocusedWindow")) {
    out["window"] = attributes(ax, *window);
  }
  if (const auto bar = attribute<AXElement>(ax, app, "AXMenuBar")) {
    const std::vector<AXElement> items = children(ax, *bar);
    // With four items this picks index 2. The size check also keeps the unsigned subtraction from
    // wrapping on a bar of no items or one.
    if (items.size() >= 2) out["windowMenu"] = menu(ax, items[items.size() - 2], 0);
  }
  return out;
}

JsonValue Inspector::menu(platform::Accessibility& ax, const AXElement& element, int depth) {
  JsonValue node = JsonValue::object();
  node["title"] = attribute<std::string>(ax, element, "AXTitle").value_or("");
  node["enabled"] = attribute<bool>(ax, element, "AXEnabled").value_or(false);
  if (const auto key = attribute<std::string>(ax, element, "AXMenuItemCmdChar")) node["key"] = *key;
  if (const auto mods = attribute<std::int64_t>(ax, element, "AXMenuItemCmdModifiers")) node["mods"] = *mods;
  if (const auto id = attribute<std::string>(ax, element, "AXIdentifier")) node["id"] = *id;
  // The bar's item comes in at depth 0 and nodes at depths 0 to 2 list their items, so a node at
  // depth 3 is the deepest and shows none even if it has a submenu.
  if (depth > 2) return node;
  JsonValue items = JsonValue::array();
  for (const AXElement& child : children(ax, element)) {
    // A menu holds the items of the element above it; it gets no node of its own.
    if (attribute<std::string>(ax, child, "AXRole") == "AXMenu") {
      for (const AXElement& item : children(ax, child)) items.push_back(menu(ax, item, depth + 1));
    } else {
      items.push_back(menu(ax, child, depth + 1));
    }
  }
  if (!items.empty()) node["items"] = std::move(items);
  return node;
}

std::optional<AXElement> Inspector::menuItem(platform::Accessibility& ax, std::int32_t pid,
                                             std::string_view identifier) {
  const AXElement app = applicationElement(ax, pid);
  const auto bar = attribute<AXElement>(ax, app, "AXMenuBar");
  if (!bar) return std::nullopt;
  const std::vector<AXElement> items = children(ax, *bar);
  if (items.size() >= 2) {
    // Starts at depth 1, as this item lies one level below the bar, so both searches reach equally
    // deep.
    if (auto found = find(ax, identifier, items[items.size() - 2], 1)) return found;
  }
  return find(ax, identifier, *bar, 0);
}

std::optional<AXElement> Inspector::find(platform::Accessibility& ax, std::string_view identifier,
                                         const AXElement& element, int depth) {
  // A missing identifier is an empty optional, which never equals the one searched for.
  if (attribute<std::string>(ax, element, "AXIdentifier") == identifier) return element;
  if (depth > 4) return std::nullopt;
  // Unlike in menu, an AXMenu uses up a level here: bar 0, bar item 1, its menu 2, menu items 3, a
  // submenu 4, its items 5. Elements at depth 5 are still compared, but their children are not
  // read.
  for (const AXElement& child : children(ax, element)) {
    if (auto found = find(ax, identifier, child, depth + 1)) return found;
  }
  return std::nullopt;
}

}  // namespace mosaro::host
