#include "ui/views/ControllerData.h"

#include "controller/MosaroController.h"

namespace mosaro::ui {

std::optional<ScreenInfo> ControllerData::screenForLayout(const Layout& layout) {
  return controller_.screenForLayout(layout);
}

std::optional<std::vector<std::uint8_t>> ControllerData::icon(const std::string& bundle) {
  if (bundle.empty()) return std::nullopt;
  try {
    return controller_.icon(bundle);
  } catch (...) {
    // An answer the bridge cannot read is no icon; the letter tile shows instead.
    return std::nullopt;
  }
}

std::string ControllerData::appName(const std::string& bundle) { return controller_.appName(bundle); }

}  // namespace mosaro::ui
