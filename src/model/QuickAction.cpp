/*
 * Works out where a quick move puts a window and converts the actions to and from text. The link
 * spelling is derived from the value names, and the link lookup walks the ordered action list, so
 * the list and the name table have to agree. The geometry is plain arithmetic that leaves rounding
 * to the caller: one function places a window inside a single visible area, the other carries it
 * from one area to another.
 */
#include "model/QuickAction.h"

#include <algorithm>
#include <cmath>

namespace mosaro {
namespace {

// Clamped without std::clamp, which needs ordered bounds.
double clampTo(double value, double lo, double hi) { return std::max(lo, std::min(value, hi)); }

// The frame cut to the area's size and moved as little as possible to lie inside it.
Bounds fitInto(const Bounds& frame, const Bounds& area) {
  // The size is cut first, so the upper bound for the position cannot fall below the area's
  // origin. In an area from 0 to 1000, a frame at 900 that is 300 wide keeps its width and moves
  // to 700.
  const double w = std::min(frame.w, area.w);
  const double h = std::min(frame.h, area.h);
  return Bounds(clampTo(frame.x, area.x, area.x + area.w - w), clampTo(frame.y, area.y, area.y + area.h - h), w, h);
}

}  // namespace

const std::array<QuickAction, 13>& allQuickActions() {
  // An action missing here cannot be found by quickActionFromLink(). The name table below is a
  // separate list and needs the same entry.
  static const std::array<QuickAction, 13> all{
      QuickAction::maximize,      QuickAction::leftHalf,       QuickAction::rightHalf, QuickAction::topHalf,
      QuickAction::bottomHalf,    QuickAction::leftThird,      QuickAction::centerThird, QuickAction::rightThird,
      QuickAction::leftTwoThirds, QuickAction::rightTwoThirds, QuickAction::center,    QuickAction::restore,
      QuickAction::nextDisplay};
  return all;
}

const json::EnumTable<QuickAction>& quickActionNames() {
  // Allocated on first use and not deleted, so it stays usable while other static objects are
  // being destroyed at exit.
  static const auto& table = *new json::EnumTable<QuickAction>("QuickAction", {{QuickAction::maximize, "maximize"},
                                                                  {QuickAction::leftHalf, "leftHalf"},
                                                                  {QuickAction::rightHalf, "rightHalf"},
                                                                  {QuickAction::topHalf, "topHalf"},
                                                                  {QuickAction::bottomHalf, "bottomHalf"},
                                                                  {QuickAction::leftThird, "leftThird"},
                                                                  {QuickAction::centerThird, "centerThird"},
                                                                  {QuickAction::rightThird, "rightThird"},
                                                                  {QuickAction::leftTwoThirds, "leftTwoThirds"},
                                                                  {QuickAction::rightTwoThirds, "rightTwoThirds"},
                                                                  {QuickAction::center, "center"},
                                                                  {QuickAction::restore, "restore"},
                                                                  {QuickAction::nextDisplay, "nextDisplay"}});
  return table;
}

std::string_view name(QuickAction value) { return quickActionNames().name(value); }
std::string describe(QuickAction value) { return quickActionNames().describe(value); }

std::string linkName(QuickAction value) {
  std::string out;
  for (const char c : name(value)) {
    // Each capital starts a new word: "leftTwoThirds" becomes "left-two-thirds". The value names
    // begin in lower case, so no hyphen comes first.
    if (c >= 'A' && c <= 'Z') {
      out += '-';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<QuickAction> quickActionFromLink(std::string_view text) {
  for (const QuickAction action : allQuickActions()) {
    // The match is exact, so "left-half" is found while "Left-Half" and "leftHalf" are not.
    if (linkName(action) == text) return action;
  }
  return std::nullopt;
}

std::optional<Bounds> quickFrame(QuickAction action, const Bounds& visible, const Bounds& frame, double gap) {
  // Halves and thirds are measured after the gaps between them are taken out. With a.w = 980 and a
  // gap of 10, hw is 485 and t is 320.
  const Bounds a = visible.deflate(gap);
  const double g = gap;
  const double hw = (a.w - g) / 2;
  const double hh = (a.h - g) / 2;
  const double t = (a.w - 2 * g) / 3;
  switch (action) {
    case QuickAction::maximize: return a;
    case QuickAction::leftHalf: return Bounds(a.x, a.y, hw, a.h);
    case QuickAction::rightHalf: return Bounds(a.x + hw + g, a.y, hw, a.h);
    case QuickAction::topHalf: return Bounds(a.x, a.y, a.w, hh);
    case QuickAction::bottomHalf: return Bounds(a.x, a.y + hh + g, a.w, hh);
    case QuickAction::leftThird: return Bounds(a.x, a.y, t, a.h);
    case QuickAction::centerThird: return Bounds(a.x + t + g, a.y, t, a.h);
    case QuickAction::rightThird: return Bounds(a.x + 2 * (t + g), a.y, t, a.h);
    // Two thirds also cover the gap between their columns: 2 * 320 + 10 = 650, which leaves 10 +
    // 320 of 980 for the remaining third.
    case QuickAction::leftTwoThirds: return Bounds(a.x, a.y, 2 * t + g, a.h);
    case QuickAction::rightTwoThirds: return Bounds(a.x + t + g, a.y, 2 * t + g, a.h);
    case QuickAction::center: {
      // The one action that uses the window's own size, reduced where it exceeds the area.
      const double w = std::min(frame.w, a.w);
      const double h = std::min(frame.h, a.h);
      return Bounds(a.x + a.w / 2 - w / 2, a.y + a.h / 2 - h / 2, w, h);
    }
    case QuickAction::restore:
    case QuickAction::nextDisplay: return std::nullopt;
  }
  // Reached for a value that is no enumerator. The switch has no default, so a compiler can warn
  // when a new action is not handled.
  return std::nullopt;
}

Bounds moveToScreen(const Bounds& frame, const Bounds& from, const Bounds& to) {
  // A source area without a size gives no ratio to scale by (it would divide by zero).
  if (!(from.w > 0) || !(from.h > 0) || !std::isfinite(from.w) || !std::isfinite(from.h)) {
    return fitInto(frame, to);
  }
  // Each axis has its own ratio. From a 1000 wide area at 0 to a 2000 wide area at 1000, a frame
  // at 100 with width 500 lands at 1200 with width 1000.
  const double sx = to.w / from.w;
  const double sy = to.h / from.h;
  const double w = std::min(to.w, frame.w * sx);
  const double h = std::min(to.h, frame.h * sy);
  const double x = clampTo((frame.x - from.x) * sx + to.x, to.x, to.x + to.w - w);
  const double y = clampTo((frame.y - from.y) * sy + to.y, to.y, to.y + to.h - h);
  return Bounds(x, y, w, h);
}

}  // namespace mosaro
