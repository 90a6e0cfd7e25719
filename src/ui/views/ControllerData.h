#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/kit/KitData.h"

namespace mosaro {
class MosaroController;
}

namespace mosaro::ui {

// The kit's read interface over the controller. Application icons come from the host once per bundle and
// are kept for the life of the view; a host that cannot answer counts as no icon.
class ControllerData final : public kit::KitData {
 public:
  explicit ControllerData(MosaroController& controller) : controller_(controller) {}

  std::optional<ScreenInfo> screenForLayout(const Layout& layout) override;
  std::optional<std::vector<std::uint8_t>> icon(const std::string& bundle) override;
  std::string appName(const std::string& bundle) override;

 private:
  // Icons kept at most; a full cache starts again rather than grow without bound.
  static constexpr std::size_t kIconsKept = 256;

  MosaroController& controller_;
  std::map<std::string, std::optional<std::vector<std::uint8_t>>> icons_;
};

}  // namespace mosaro::ui
