#include "platform/x11/X11Platform.h"

#include <xcb/xfixes.h>

#include <QCoreApplication>
#include <cstdlib>

#include "platform/x11/LoginManager.h"

namespace mosaro::platform::x11 {
namespace {

std::string named(const std::string& display) {
  const char* variable = std::getenv("DISPLAY");
  return !display.empty() ? display : variable ? variable : "";
}

// What the server lacks for Qt's X platform to show our windows, or empty. Without XFIXES Qt aborts the
// program; below 15-bit colour (8-bit colour maps) Qt maps windows it cannot draw, empty and still taking
// clicks.
std::string lackedByToolkit(xcb_connection_t* c, const xcb_screen_t& screen, const std::string& display) {
  const auto* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
  if (!xfixes || !xfixes->present)
    return "the X server " + named(display) + " has no XFIXES extension, which Qt needs to show windows";
  if (screen.root_depth < 15)
    return "the X server " + named(display) + " runs at " + std::to_string(screen.root_depth) +
           "-bit colour, where Qt cannot draw windows";
  return {};
}

}  // namespace

std::string X11Platform::unusable(const std::string& display) {
  std::string error;
  if (const auto connection = XConnection::open(display, &error))
    return lackedByToolkit(connection->raw(), connection->screen(), display);
  return error;
}

std::shared_ptr<X11Platform> X11Platform::open(std::shared_ptr<MainLoop> loop, const std::string& display,
                                               std::string& error) {
  auto connection = XConnection::open(display, &error);
  if (!connection) return nullptr;
  // Our panels' input shapes and the compositor watch ask XFIXES unchecked: xcb closes a connection
  // that sends a request of an extension the server lacks.
  if (error = lackedByToolkit(connection->raw(), connection->screen(), display); !error.empty()) return nullptr;
  std::shared_ptr<X11Platform> p(new X11Platform());
  p->loop_ = std::move(loop);
  p->display_ = display;
  p->connection_ = std::move(connection);
  p->desktop_ = std::make_unique<X11Desktop>(*p->connection_, *p->loop_);
  p->xinput_ = std::make_unique<XInput>(*p->connection_);
  p->hotkeys_ = std::make_unique<X11Hotkeys>(*p->connection_, *p->xinput_, *p->desktop_);
  p->workspace_ = std::make_unique<X11Workspace>(*p->desktop_);
  p->accessibility_ = std::make_unique<X11Accessibility>(*p->desktop_);
  p->windowServer_ = std::make_unique<X11WindowServer>(*p->desktop_);
  p->screens_ = std::make_unique<X11Screens>(*p->desktop_);
  p->input_ = std::make_unique<X11Input>(*p->desktop_, *p->xinput_);
  p->preferences_ = std::make_unique<FilePreferences>(defaults::UserDefaults::inHome());
  p->displays_ = std::make_unique<X11Displays>(*p->connection_, p->preferences_->defaults(), MOSARO_X11_BUNDLE_ID);
  X11Displays* displays = p->displays_.get();
  p->displayWatch_ = p->desktop_->listen([displays](const DesktopChange& change) {
    if (change.kind == DesktopChange::Kind::screensChanged) displays->screensChanged();
  });
  p->spaces_ = std::make_unique<X11Spaces>(*p->desktop_);
  p->constraints_ = std::make_unique<X11WindowConstraints>(*p->desktop_);
  p->panels_ = std::make_unique<X11PanelWindows>(*p->desktop_);
  // Keys are posted and grabbed by their symbols: a new keyboard map moves them to other key codes.
  XInput* xinput = p->xinput_.get();
  X11Hotkeys* hotkeys = p->hotkeys_.get();
  p->keymap_ = p->desktop_->listenRaw([xinput, hotkeys](const xcb_generic_event_t& e) {
    if ((e.response_type & 0x7f) != XCB_MAPPING_NOTIFY) return;
    const auto& m = reinterpret_cast<const xcb_mapping_notify_event_t&>(e);
    if (m.request == XCB_MAPPING_KEYBOARD || m.request == XCB_MAPPING_MODIFIER) {
      xinput->keymapChanged();
      hotkeys->keymapChanged();
    }
  });
  X11Platform* platform = p.get();
  p->facts_.setPicturesAvailable([platform] { return platform->pictures() != nullptr; },
                                 [platform] { return platform->pictures() ? std::string() : platform->picturesRefusal_; });
  p->desktop_->start();
  // logind's signals come through Qt's event loop: without one, or without logind, the clocks tell.
  if (QCoreApplication::instance()) {
    X11Desktop* desktop = p->desktop_.get();
    p->login_ = LoginManager::watch(QDBusConnection::systemBus(), [desktop](bool sleeping) { desktop->systemSleep(sleeping); });
    if (p->login_) p->desktop_->sleepToldElsewhere();
  }
  return p;
}

Subscription X11Platform::onConnectionLost(std::function<void()> handler) {
  return desktop_->listen([handler = std::move(handler)](const DesktopChange& change) {
    if (change.kind == DesktopChange::Kind::connectionLost) handler();
  });
}

X11Platform::~X11Platform() {
  // The services go before the desktop they watch, the desktop before the connection it reads.
  login_.reset();
  pictures_.reset();
  constraints_.reset();
  spaces_.reset();
  input_.reset();
  displayWatch_ = {};
  displays_.reset();
  screens_.reset();
  windowServer_.reset();
  accessibility_.reset();
  workspace_.reset();
  keymap_ = {};
  hotkeys_.reset();
  xinput_.reset();
  desktop_.reset();
  connection_.reset();
}

PictureService* X11Platform::pictures() {
  if (!picturesTried_) {
    picturesTried_ = true;
    pictures_ = X11Pictures::open(*desktop_, *loop_, display_, &picturesRefusal_);
  }
  return pictures_.get();
}

}  // namespace mosaro::platform::x11
