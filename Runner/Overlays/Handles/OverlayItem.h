#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Engine/HostJson.h"
#include "platform/Geometry.h"

namespace mosaro::host {

// What a handle is: a bar over a seam (vertical: between a left and a right tile), a strip of the
// applications of a stack (across: its icons run along x), or a knob where seams meet.
struct OverlayKind {
  enum class Shape { divider, stack, knob };
  Shape shape = Shape::divider;
  bool flag = true;  // a divider's `vertical`, a stack's `across`

  static OverlayKind divider(bool vertical) { return {Shape::divider, vertical}; }
  static OverlayKind stack(bool across) { return {Shape::stack, across}; }
  static OverlayKind knob() { return {Shape::knob, false}; }
  // From an item's "kind" and "axis" texts (none when missing or not texts).
  static OverlayKind decode(const std::optional<std::string>& kind, const std::optional<std::string>& axis);

  bool isDivider() const { return shape == Shape::divider; }
  bool isStack() const { return shape == Shape::stack; }
  bool isKnob() const { return shape == Shape::knob; }
  bool operator==(const OverlayKind&) const = default;
};

// One application of a stack handle.
struct StackApp {
  std::string bundle;
  std::int64_t count = 1;
  bool front = false;
  bool operator==(const StackApp&) const = default;
};

// One handle as the library sends it. An item without an id or a frame is skipped where it is applied.
struct OverlayItem {
  std::optional<std::string> id;
  std::optional<platform::Rect> frame;  // global top-left points
  OverlayKind kind;
  std::vector<StackApp> apps;
  std::vector<std::uint32_t> windows;
  std::map<std::uint32_t, std::string> windowApps;
  bool inside = false;
  bool operator==(const OverlayItem&) const = default;
};

// The items of a JSON value; a value that is not an array of objects gives none.
std::vector<OverlayItem> overlayItems(const JsonValue& list);

// The desktop a group key names after its "@": none without exactly two non-empty pieces.
std::optional<std::string> groupDesktop(const std::string& group);

}  // namespace mosaro::host
