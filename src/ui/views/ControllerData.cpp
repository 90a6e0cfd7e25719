#include "ui/views/ControllerData.h"

#include "controller/MosaroController.h"

namespace mosaro::ui {

std::optional<ScreenInfo> ControllerData::screenForLayout(const Layout& layout) {
  return controller_.screenForLayout(layout);
}

std::optional<std::vector<std::uint8_t>> ControllerData::icon(const std::string& bundle) {
  if (bundle.empty()) return std::nullopt;
  if (const auto found = icons_.find(bundle); found != icons_.end()) return found->second;
  std::optional<std::vector<std::uint8_t>> bytes;
  try {
    bytes = controller_.engine.appIcon(bundle);
  } catch (...) {
    // An answer the bridge cannot read is no icon; the letter tile shows instead.
  }
  if (icons_.size() >= kIconsKept) icons_.clear();
  icons_.emplace(bundle, bytes);
  return bytes;
}

std::string ControllerData::appName(const std::string& bundle) { return controller_.appName(bundle); }

}  // namespace mosaro::ui
