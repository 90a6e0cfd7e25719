#pragma once

#include "platform/Accessibility.h"
#include "platform/sim/SimDesktop.h"

namespace mosaro::platform::sim {

// Accessibility over the simulated desktop. Application elements answer "AXWindows", "AXFocusedWindow",
// "AXMainWindow", "AXTitle", "AXRole", "AXFrontmost" and "AXEnhancedUserInterface"; window elements
// "AXRole", "AXSubrole", "AXTitle", "AXPosition", "AXSize", "AXMinimized", "AXFullScreen", "AXMain" and
// "AXFocused", and the action "AXRaise"; menu-bar elements "AXRole", "AXTitle", "AXEnabled",
// "AXMenuItemCmdChar", "AXMenuItemCmdModifiers", "AXIdentifier", "AXChildren" and the action "AXPress"
// (the application's "AXMenuBar" leads to them). Every call is recorded on the desktop.
class SimAccessibility final : public Accessibility {
 public:
  explicit SimAccessibility(SimDesktop& desktop) : desktop_(desktop) {}

  bool isProcessTrusted(bool prompt) override;
  AXElement createApplication(std::int32_t pid) override;
  AXError setMessagingTimeout(AXElement& element, double seconds) override;
  AXError copyAttributeValue(const AXElement& element, std::string_view attribute, AXValue& value) override;
  AXError copyAttributeNames(const AXElement& element, std::vector<std::string>& names) override;
  AXError setAttributeValue(const AXElement& element, std::string_view attribute, const AXValue& value) override;
  AXError performAction(const AXElement& element, std::string_view action) override;
  // Writes take effect at once; a window that answers late answers cannotComplete.
  std::vector<AXError> finishWrites(const std::vector<AXElement>& windows) override;
  using Accessibility::finishWrites;
  AXError pid(const AXElement& element, std::int32_t& pid) override;
  AXError windowNumber(const AXElement& element, std::uint32_t& wid) override;
  std::shared_ptr<AXObserver> createObserver(std::int32_t pid, AXObserverCallback callback, AXError& error) override;

 private:
  // Finds the element's application and admits the call; locked.
  AXError enter(const AXElement& element, SimApp*& app, SimWindow*& window);
  AXError readApp(SimApp& app, std::string_view attribute, AXValue& value);
  AXError readWindow(SimWindow& window, std::string_view attribute, AXValue& value);
  AXError readMenu(const SimDesktop::MenuNode& node, std::string_view attribute, AXValue& value);

  SimDesktop& desktop_;
};

}  // namespace mosaro::platform::sim
