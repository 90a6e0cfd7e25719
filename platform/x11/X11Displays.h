#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Displays.h"
#include "platform/defaults/UserDefaults.h"

namespace mosaro::platform::x11 {

class XConnection;

// The RandR outputs as the displays contract sees them. A display is a RandR monitor with its first
// output, so the displays are the screens: online means lit (a connected output without a CRTC is not
// online), and a display's id is that output's XID. A monitor made without an output keeps its own id
// and has no modes.
//
// Off takes the output's CRTC away; on gives it back the mode and position it had when it went off, else
// its preferred mode right of the lit outputs, the screen grown first. What an output had is kept under
// kSwitchedOffKey in `domain` of the user defaults, so that another program of ours can switch it on as
// it was. A configuration holds the server grabbed from its beginning to its end; its requests take
// effect as they are made. Modes are the output's in RandR order at one point per pixel.
//
// Under XWayland displays cannot be switched. Any thread; notices on the thread calling
// screensChanged().
class X11Displays final : public Displays {
 public:
  static constexpr const char* kSwitchedOffKey = "mosaro.x11SwitchedOff";

  X11Displays(XConnection& x, defaults::UserDefaults defaults, std::string domain);
  ~X11Displays() override;

  // The monitors or outputs may have changed: tells the handlers which displays came, went or changed.
  void screensChanged();

  bool canSwitchDisplays() override;
  std::string unswitchableReason() override;
  std::vector<OnlineDisplay> onlineDisplays() override;
  std::optional<std::vector<DisplayMode>> modes(std::uint32_t display) override;
  std::optional<std::vector<Framebuffer>> framebuffers() override;
  std::unique_ptr<DisplayConfiguration> beginConfiguration() override;
  Subscription onReconfigured(std::function<void(const DisplayChange&)> handler) override;

 private:
  friend class X11DisplayConfiguration;

  XConnection& x_;
  defaults::UserDefaults defaults_;
  std::string domain_;
  DisplayChangeHandlers handlers_;
  std::mutex lastMutex_;
  std::vector<OnlineDisplay> last_;
};

// Product attributes of an EDID block: maker, product, serial, week and year of manufacture and the
// names it gives; nothing for a block that is not EDID.
std::optional<DisplayAttributes> edidAttributes(std::string_view edid);
// The maker's id (bytes 8-9, big-endian) and the product code (bytes 10-11, little-endian); 0 for a
// block that is not EDID.
std::uint32_t edidVendor(std::string_view edid);
std::uint32_t edidModel(std::string_view edid);

}  // namespace mosaro::platform::x11
