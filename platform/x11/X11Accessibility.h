#pragma once

#include "platform/Accessibility.h"
#include "platform/x11/X11Desktop.h"

namespace mosaro::platform::x11 {

// Accessibility over the X desktop. An application is a process that owns managed windows; a window
// element's id is its client window. Application elements answer "AXWindows" (front to back),
// "AXFocusedWindow", "AXMainWindow", "AXTitle", "AXRole", "AXFrontmost" and "AXHidden"; window elements
// "AXRole", "AXSubrole" (normal windows are "AXStandardWindow"; dialogs, transients, utilities and
// splashes have other subroles), "AXTitle", "AXPosition" and "AXSize" (the decorated outer frame),
// "AXMinimumSize" (the smallest outer frame its size hints allow), "AXMinimized", "AXFullScreen",
// "AXMain" and "AXFocused", and the action "AXRaise" (which fails when the window manager left the
// window below others). X applications cannot hang a query, so nothing answers "cannot complete". Trust
// needs no permission: it stands for a window manager that lists its windows, without which none is known.
class X11Accessibility final : public Accessibility {
 public:
  explicit X11Accessibility(X11Desktop& desktop) : desktop_(desktop) {}

  bool isProcessTrusted(bool prompt) override;
  std::string untrustedReason() override;
  AXElement createApplication(std::int32_t pid) override;
  AXError setMessagingTimeout(AXElement& element, double seconds) override;
  AXError copyAttributeValue(const AXElement& element, std::string_view attribute, AXValue& value) override;
  AXError copyAttributeNames(const AXElement& element, std::vector<std::string>& names) override;
  AXError setAttributeValue(const AXElement& element, std::string_view attribute, const AXValue& value) override;
  AXError performAction(const AXElement& element, std::string_view action) override;
  std::vector<std::optional<Rect>> copyFrames(const std::vector<AXElement>& windows) override;
  // Frame writes wait to be sent together: this sends those of all these windows at once, waits once for
  // the window manager's answers and reads where the windows stand. A window the window manager said
  // nothing of within its bound answers cannotComplete.
  std::vector<AXError> finishWrites(const std::vector<AXElement>& windows) override;
  using Accessibility::finishWrites;
  void sendOwnWrites(bool on) override;
  AXError pid(const AXElement& element, std::int32_t& pid) override;
  AXError windowNumber(const AXElement& element, std::uint32_t& wid) override;
  std::optional<AXElement> windowWithNumber(const AXElement& app, std::uint32_t wid) override;
  std::shared_ptr<AXObserver> createObserver(std::int32_t pid, AXObserverCallback callback, AXError& error) override;

 private:
  AXError readApp(std::int32_t pid, std::string_view attribute, AXValue& value);
  // An attribute the window's facts answer alone; nothing for one that asks more of the desktop.
  static std::optional<AXError> readFacts(const WindowFacts& facts, std::string_view attribute, AXValue& value);
  AXError readWindow(const AXElement& element, std::string_view attribute, AXValue& value);
  // The window a user would call the application's main one: its active window, else its frontmost
  // visible normal window; with `shownOnly`, one on the desktop shown.
  std::optional<xcb_window_t> mainWindow(std::int32_t pid, bool normalOnly, bool shownOnly = true);

  X11Desktop& desktop_;
};

// The accessibility subrole of a window kind.
const char* subroleOf(WindowKind kind);

}  // namespace mosaro::platform::x11
