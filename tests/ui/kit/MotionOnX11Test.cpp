#include <xcb/xcb.h>

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "QtOnXServer.h"
#include "XServer.h"
#include "ui/kit/Animation.h"

namespace mosaro::kit {
namespace {

mosaro::testing::XServer* server = nullptr;

// The desktop's setting decides here, not a wish left in the environment.
[[maybe_unused]] const int noWish = unsetenv("MOSARO_REDUCED_MOTION");
// One bare X server (no window manager, so no settings manager) with two screens, the widget toolkit on
// the second: each screen has a settings manager of its own.
[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(
    new mosaro::testing::QtOnXServer(server, {.windowManager = false, .secondWidth = 640, .secondHeight = 480}, 1));

// The XSETTINGS data of a manager that publishes Gtk/EnableAnimations after a theme name.
QByteArray settingsData(std::int32_t enableAnimations) {
  QByteArray data;
  const auto card32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) data.append(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  const auto name = [&](char type, const QByteArray& n) {
    data.append(type);
    data.append('\0');
    data.append(static_cast<char>(n.size() & 0xff));
    data.append(static_cast<char>(n.size() >> 8));
    data.append(n);
    data.append((4 - n.size() % 4) % 4, '\0');
    card32(0);
  };
  data.append(4, '\0');  // least significant byte first
  card32(1);
  card32(2);
  name(1, "Net/ThemeName");
  card32(7);
  data.append("Adwaita");
  data.append('\0');
  name(0, "Gtk/EnableAnimations");
  card32(static_cast<std::uint32_t>(enableAnimations));
  return data;
}

// A stand-in settings manager of one screen (the toolkit's unless told) on a connection of its own.
class SettingsManager {
 public:
  explicit SettingsManager(int screen = 1) : connection_(xcb_connect(server->display().c_str(), nullptr)) {
    auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screen && roots.rem; ++i) xcb_screen_next(&roots);
    root_ = roots.data->root;
    selection_ = atom(("_XSETTINGS_S" + std::to_string(screen)).c_str());
    settings_ = atom("_XSETTINGS_SETTINGS");
    manager_ = atom("MANAGER");
  }
  ~SettingsManager() { xcb_disconnect(connection_); }
  SettingsManager(const SettingsManager&) = delete;
  SettingsManager& operator=(const SettingsManager&) = delete;

  // Takes the selection with a new window that publishes `value`, and announces it.
  void own(std::int32_t value) {
    window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    publish(value);
    xcb_set_selection_owner(connection_, window_, selection_, XCB_CURRENT_TIME);
    xcb_client_message_event_t note{};
    note.response_type = XCB_CLIENT_MESSAGE;
    note.format = 32;
    note.window = root_;
    note.type = manager_;
    note.data.data32[0] = XCB_CURRENT_TIME;
    note.data.data32[1] = selection_;
    note.data.data32[2] = window_;
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&note));
    sync();
  }
  void publish(std::int32_t value) {
    const QByteArray data = settingsData(value);
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, settings_, settings_, 8,
                        static_cast<std::uint32_t>(data.size()), data.constData());
    sync();
  }
  void leave() {
    xcb_destroy_window(connection_, window_);
    sync();
  }

 private:
  xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply->atom;
    std::free(reply);
    return value;
  }
  void sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

  xcb_connection_t* connection_;
  xcb_window_t root_ = 0, window_ = 0;
  xcb_atom_t selection_ = 0, settings_ = 0, manager_ = 0;
};

TEST(MotionOnX11, FollowsTheDesktopsAnimationSetting) {
  // The first screen's manager says otherwise throughout: it is not the one of the toolkit's screen.
  SettingsManager firstScreen(0);
  firstScreen.own(1);
  SettingsManager manager;
  manager.own(0);
  setAnimationsEnabled(true);
  followSystemMotion();
  EXPECT_FALSE(animationsEnabled()) << "read at the start";

  manager.publish(1);
  EXPECT_TRUE(QTest::qWaitFor([] { return animationsEnabled(); }, 5000)) << "the setting turned on";
  manager.publish(0);
  EXPECT_TRUE(QTest::qWaitFor([] { return !animationsEnabled(); }, 5000)) << "and off again";

  manager.leave();
  EXPECT_TRUE(QTest::qWaitFor([] { return animationsEnabled(); }, 5000)) << "no manager: motion is on";

  SettingsManager next;
  next.own(0);
  EXPECT_TRUE(QTest::qWaitFor([] { return !animationsEnabled(); }, 5000)) << "a new manager is heard";
}

}  // namespace
}  // namespace mosaro::kit
