#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/kit/KitData.h"

namespace mosaro {
class MosaroController;
}

namespace mosaro::ui {

// The kit's read interface over the controller. An icon the host cannot answer counts as no icon.
class ControllerData final : public kit::KitData {
 public:
  explicit ControllerData(MosaroController& controller) : controller_(controller) {}

  std::optional<ScreenInfo> screenForLayout(const Layout& layout) override;
  std::optional<std::vector<std::uint8_t>> icon(const std::string& bundle) override;
  std::string appName(const std::string& bundle) override;

 private:
  MosaroController& controller_;
};

}  // namespace mosaro::ui
