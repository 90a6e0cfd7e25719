#pragma once

#include <string>
#include <vector>

#include "json/Json.h"
#include "native/ToastTile.h"

namespace mosaro {

// One option card of a toast, reported by its id when chosen.
struct ToastOption {
  std::string id;
  std::string title;
  std::string subtitle;  // empty for none
  std::vector<ToastTile> tiles;

  // `id`, `title`, `subtitle` (only when not empty), `tiles` (always) and `selected` false.
  json::Json toJson() const;

  bool operator==(const ToastOption& other) const = default;
};

}  // namespace mosaro
