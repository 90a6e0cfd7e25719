#pragma once

#include <optional>
#include <string>
#include <vector>

#include "json/Json.h"
#include "native/ToastOption.h"
#include "native/ToastTile.h"

namespace mosaro {

// A button or a check box of a toast: its id, reported by the `toast` event, and its label.
struct ToastControl {
  std::string id;
  std::string title;

  bool operator==(const ToastControl& other) const = default;
};

// One notification panel that the host shows; a later toast with the same id replaces it.
struct Toast {
  std::string id;
  std::string title;  // bold first line; empty for none
  std::string text;
  std::string icon;  // name of the glyph beside the title; empty for none
  std::vector<ToastControl> buttons;
  std::vector<ToastOption> options;
  std::vector<ToastTile> picture;
  std::optional<ToastControl> check;
  bool closable = true;
  double timeout = 6.0;  // seconds; 0 keeps the toast until it is hidden

  // The object the host reads: `id`, `title` and `icon` only when not empty, `text` and `buttons`
  // always, `options` and `picture` only when not empty, `check` when there is one, then `closable`
  // and `timeout` (floating-point) always.
  json::Json toJson() const;

  bool operator==(const Toast& other) const = default;
};

}  // namespace mosaro
