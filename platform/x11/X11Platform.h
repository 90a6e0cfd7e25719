#pragma once

#include <memory>
#include <string>

#include "platform/Platform.h"
#include "platform/defaults/FilePreferences.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/X11Hotkeys.h"
#include "platform/x11/X11PanelWindows.h"
#include "platform/x11/X11Pictures.h"
#include "platform/x11/X11Services.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XInput.h"

namespace mosaro::platform::x11 {

class LoginManager;

// The real backend: every service over one xcb connection to the X server and its window manager.
class X11Platform final : public Platform {
 public:
  // Connects to `display` (DISPLAY when empty) and reads the desktop. Null, with `error` set, when no X
  // server answers or the server is one of those `unusable` names. Call on the main thread of `loop`. With a Qt application running and logind on the
  // system bus, the computer's sleep and wake come from logind; else from the clocks.
  static std::shared_ptr<X11Platform> open(std::shared_ptr<MainLoop> loop, const std::string& display,
                                           std::string& error);
  // Why neither this backend nor Qt's X platform can run on `display` (DISPLAY when empty), or empty when
  // both can: no server answers, it lacks XFIXES (Qt's X platform aborts the program without it), or its
  // screen has fewer than 15 bits of colour (Qt cannot draw there).
  static std::string unusable(const std::string& display);
  ~X11Platform() override;

  X11Desktop& desktop() { return *desktop_; }
  XInput& xinput() { return *xinput_; }
  // Whether logind tells the computer's sleep and wake.
  bool hearsLoginManager() const { return login_ != nullptr; }
  XConnection& connection() { return *connection_; }

  std::string_view name() const override { return "x11"; }
  MainLoop& mainLoop() override { return *loop_; }
  Workspace& workspace() override { return *workspace_; }
  Accessibility& accessibility() override { return *accessibility_; }
  WindowServer& windowServer() override { return *windowServer_; }
  Screens& screens() override { return *screens_; }
  Displays& displays() override { return *displays_; }
  Input& input() override { return *input_; }
  Preferences& preferences() override { return *preferences_; }
  SystemFacts& system() override { return facts_; }
  Spaces* spaces() override { return spaces_.get(); }
  WindowConstraints* windowConstraints() override { return constraints_.get(); }
  SystemHotkeys* hotkeys() override { return hotkeys_.get(); }
  PanelWindows* panelWindows() override { return panels_.get(); }
  // Started on first use, main thread; none when the server cannot give pictures.
  PictureService* pictures() override;
  Subscription onConnectionLost(std::function<void()> handler) override;

 private:
  X11Platform() = default;

  std::shared_ptr<MainLoop> loop_;
  std::unique_ptr<XConnection> connection_;
  std::unique_ptr<X11Desktop> desktop_;
  std::unique_ptr<XInput> xinput_;
  std::unique_ptr<X11Hotkeys> hotkeys_;
  Subscription keymap_;
  std::unique_ptr<X11Workspace> workspace_;
  std::unique_ptr<X11Accessibility> accessibility_;
  std::unique_ptr<X11WindowServer> windowServer_;
  std::unique_ptr<X11Screens> screens_;
  std::unique_ptr<X11Displays> displays_;
  Subscription displayWatch_;
  std::unique_ptr<X11Input> input_;
  std::unique_ptr<FilePreferences> preferences_;
  X11SystemFacts facts_;
  std::unique_ptr<X11Spaces> spaces_;
  std::unique_ptr<X11WindowConstraints> constraints_;
  std::unique_ptr<X11PanelWindows> panels_;
  std::unique_ptr<LoginManager> login_;
  std::string display_;
  std::unique_ptr<X11Pictures> pictures_;
  bool picturesTried_ = false;
  std::string picturesRefusal_;  // why there are none
};

}  // namespace mosaro::platform::x11
