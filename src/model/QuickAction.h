#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "json/Enum.h"
#include "model/Bounds.h"

namespace mosaro {

// Moves of the focused window that need no preset. The order is that of their hot key registration
// ids, 1 to 13.
enum class QuickAction {
  maximize,
  leftHalf,
  rightHalf,
  topHalf,
  bottomHalf,
  leftThird,
  centerThird,
  rightThird,
  leftTwoThirds,
  rightTwoThirds,
  center,
  restore,     // back to the frame before the first move; the controller remembers it
  nextDisplay  // the same relative place on the next screen
};

// Every action, in order.
const std::array<QuickAction, 13>& allQuickActions();

// The value names ("leftHalf").
const json::EnumTable<QuickAction>& quickActionNames();
std::string_view name(QuickAction value);
// "QuickAction.leftHalf", for logs.
std::string describe(QuickAction value);

// The name command links use: the value name in lower case with hyphens between words ("left-half").
std::string linkName(QuickAction value);
// The action a command link names, or nothing for a name that is no action.
std::optional<QuickAction> quickActionFromLink(std::string_view linkName);

// The target of `action` for a window with `frame` on a screen whose visible area is `visible`, keeping
// `gap` between the window and the area's edges (and between neighbouring targets). Unrounded. Nothing
// for `restore` and `nextDisplay`, which need more than one screen's geometry.
std::optional<Bounds> quickFrame(QuickAction action, const Bounds& visible, const Bounds& frame, double gap);

// `frame` carried from the visible area `from` to the visible area `to`: scaled by the ratio of the two
// areas and kept inside `to`. Unrounded. When `from` has no size to scale by, the frame keeps its size
// (cut to the area) and is moved just enough to lie inside `to`.
Bounds moveToScreen(const Bounds& frame, const Bounds& from, const Bounds& to);

}  // namespace mosaro
