#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace mosaro::host {

// One tile of a preset picture: its rectangle as shares (0..1) of the picture, y downwards, and the
// tint index of its application, if any.
struct ToastTile {
  platform::Rect rect;
  std::optional<int> tint;
  bool operator==(const ToastTile&) const = default;
};

// One choice of a toast's option list; `selected` marks the current one.
struct ToastOption {
  std::string id;
  std::string title;
  std::string subtitle;
  std::vector<ToastTile> tiles;
  bool selected = false;
  bool operator==(const ToastOption&) const = default;
};

// A button or tick box of a card: the id its press reports and its title.
struct CardControl {
  std::string id;
  std::string title;
  bool operator==(const CardControl&) const = default;
};

// What a toast card shows. Empty texts and lists leave their part out.
struct ToastCard {
  std::string title;
  std::string text;
  std::string icon;  // a glyph name
  std::vector<CardControl> buttons;
  std::vector<ToastOption> options;
  std::vector<ToastTile> picture;
  std::optional<CardControl> check;
  bool closable = true;
  bool operator==(const ToastCard&) const = default;
};

}  // namespace mosaro::host
