#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/Platform.h"

namespace mosaro::host {

// Takes the Option flag off left clicks on the title band of a background application's window before
// the system sees them, so that such a click does not hide the application in front. Main thread.
class OptionClicks {
 public:
  explicit OptionClicks(platform::Platform& platform);
  ~OptionClicks();
  OptionClicks(const OptionClicks&) = delete;
  OptionClicks& operator=(const OptionClicks&) = delete;

  // The last frontmost application other than this program; clicks on its windows stay unchanged.
  std::function<std::int32_t()> frontPid = [] { return 0; };

  // Installs and enables the event tap; nothing when it exists. A tap the system refuses is logged, once.
  void start();
  bool running() const { return tap_ != nullptr; }

  // The owner and bounds of the frontmost normal window under a point (top-left coordinates).
  std::optional<std::pair<std::int32_t, platform::Rect>> window(platform::Point at);

 private:
  void handle(platform::TapCall call, platform::InputEvent& event);

  platform::Platform& platform_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<platform::EventTap> tap_;
  bool refusalLogged_ = false;
};

}  // namespace mosaro::host
