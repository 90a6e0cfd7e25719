/*
 * Passes compositor changes on to the listeners and looks up what was last recorded for a window.
 */
#include "platform/sim/SimPanelWindows.h"

namespace mosaro::platform::sim {

Subscription SimPanelWindows::onCompositingChanged(Task handler) { return handlers_.add([h = std::move(handler)] { h(); }); }

void SimPanelWindows::setCompositing(bool on) {
  // Setting the state it already has tells nobody.
  if (on == compositing_) return;
  compositing_ = on;
  SimHandlers<>::deliver(handlers_.matching(~std::uint64_t{0}));
}

std::optional<PanelHints> SimPanelWindows::hints(std::uint32_t wid) const {
  const auto it = hints_.find(wid);
  return it == hints_.end() ? std::nullopt : std::optional<PanelHints>(it->second);
}

std::optional<std::optional<std::vector<Rect>>> SimPanelWindows::inputShape(std::uint32_t wid) const {
  const auto it = inputShapes_.find(wid);
  // The outer optional is empty only for a window never given a shape; a recorded shape may itself
  // be empty.
  if (it == inputShapes_.end()) return std::nullopt;
  return it->second;
}

}  // namespace mosaro::platform::sim
