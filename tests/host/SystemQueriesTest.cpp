/*
 * Puts the library's questions about the system to a simulated desktop: screens, applications,
 * icons, idle time, permissions and the login item. Each test sets the desktop's state, calls the
 * mosaro_ function and compares the answer; lists arrive as JSON text, which is passed through
 * owned() and parsed, and icons as bytes that the test gives back with mosaro_free. Most calls are
 * made on the thread that owns the main loop, and the last test makes them from another one, where
 * the loop has to run for an answer to come.
 */
#include <nlohmann/json.hpp>

#include <QImage>
#include <atomic>
#include <thread>

#include "Engine/MosaroInterface.h"
#include "Engine/SystemInfo.h"
#include "HostFixture.h"

namespace mosaro::host::testing {
namespace {

using platform::sim::SimInstalledApp;
using platform::sim::SimScreen;

class SystemQueriesTest : public HostTest {
 protected:
  // A bundle of nullopt makes an application without an identifier. With an empty name the list
  // falls back on the file name, so Zed.app is listed as Zed.
  void install(const std::string& path, std::optional<std::string> bundle, const std::string& name = "") {
    SimInstalledApp app;
    app.path = path;
    app.bundleId = std::move(bundle);
    app.displayName = name;
    desktop().install(app);
  }
};

TEST_F(SystemQueriesTest, ScreensAreGivenInTopLeftCoordinatesWithOnlyTheFirstAsMain) {
  SimScreen builtin;
  builtin.displayId = 69733378;
  builtin.uuid = "37D8832A-2D66-02CA-B9F7-8F30A301B230";
  builtin.name = "Built-in Retina Display";
  builtin.builtin = true;
  builtin.frame = Rect::make(0, 0, 1512, 982);
  builtin.menuBar = 37;
  // The menu bar and the Dock both come off the visible height: 982 - 37 - 60 = 885, starting at y
  // = 37.
  builtin.dock = 60;
  SimScreen above;
  above.displayId = 2;
  above.name = "Studio Display";
  above.scale = 1;
  // This screen stands above the main one, so with y growing downwards its top is at -1080.
  above.frame = Rect::make(-200, -1080, 1920, 1080);
  desktop().setScreens({builtin, above});

  const auto screens = JsonValue::parse(owned(mosaro_screens()));
  ASSERT_EQ(screens.size(), 2u);
  // Compares the text, so the order of the keys and the form of the numbers (2.0, not 2) are fixed
  // as well.
  EXPECT_EQ(screens[0].dump(),
            R"({"id":69733378,"uuid":"37D8832A-2D66-02CA-B9F7-8F30A301B230","name":"Built-in Retina Display",)"
            R"("builtin":true,"main":true,"scale":2.0,"frame":{"x":0.0,"y":0.0,"w":1512.0,"h":982.0},)"
            R"("visible":{"x":0.0,"y":37.0,"w":1512.0,"h":885.0}})");
  EXPECT_EQ(screens[1]["uuid"], "2") << "no UUID: the display id in decimal";
  EXPECT_EQ(screens[1]["main"], false);
  EXPECT_EQ(screens[1]["builtin"], false);
  EXPECT_EQ(screens[1]["frame"], JsonValue::parse(R"({"x":-200.0,"y":-1080.0,"w":1920.0,"h":1080.0})"));

  desktop().setScreens({});
  // Without screens the answer is still a list, so a caller can parse it as usual.
  EXPECT_EQ(owned(mosaro_screens()), "[]");
}

TEST_F(SystemQueriesTest, RunningApplicationsAreTheRegularOnesOtherThanThisProgram) {
  SimApp editor;
  editor.bundleId = "org.example.Editor";
  editor.name = "Editor";
  editor.bundlePath = "/Applications/Editor.app";
  const std::int32_t pid = desktop().launch(editor);
  SimApp menuBar;
  menuBar.bundleId = "org.example.Clock";
  menuBar.policy = platform::ActivationPolicy::accessory;
  desktop().launch(menuBar);
  // Nothing is filled in here: a regular application without identifier, name or path is still
  // listed, with empty strings instead of missing keys.
  SimApp bare;
  const std::int32_t barePid = desktop().launch(bare);

  const auto apps = JsonValue::parse(owned(mosaro_running_apps()));
  ASSERT_EQ(apps.size(), 2u);
  // Looked up by process number, so the test doesn't depend on the order of the list.
  std::map<std::int64_t, JsonValue> byPid;
  for (const auto& app : apps) byPid[app["pid"].get<std::int64_t>()] = app;
  EXPECT_EQ(byPid[pid].dump(), R"({"pid":)" + std::to_string(pid) +
                                   R"(,"bundle":"org.example.Editor","name":"Editor","path":"/Applications/Editor.app"})");
  EXPECT_EQ(byPid[barePid].dump(), R"({"pid":)" + std::to_string(barePid) + R"(,"bundle":"","name":"","path":""})");
}

TEST_F(SystemQueriesTest, InstalledApplicationsAreListedOnceEachAndSortedByNameWithoutCase) {
  desktop().setHomeFolder("/Users/ann");
  // Installed before its twin in /Applications and still the one left out: the order of the
  // folders decides, not the order of installing.
  install("/Users/ann/Applications/Zed.app", "org.example.Zed");
  install("/Applications/Zed.app", "org.example.Zed");  // the first folder wins
  install("/Applications/beta.app", "org.example.beta");
  install("/Applications/Alpha.app", "org.example.Alpha");
  install("/Applications/Utilities/Tool.app", "org.example.Tool", "Tool.app");
  // Each ".app" is taken out of a display name, not just the last: "My.apps.app" loses two and
  // leaves "Mys".
  install("/Applications/Mid.app", "org.example.Mid", "My.apps.app");
  // Without an identifier there is nothing to list it by, so it is left out.
  install("/Applications/Broken.app", std::nullopt);
  install("/Applications/Notes.txt", "org.example.NotAnApp");
  // A folder of any name inside /Applications is not searched, while the entries in Utilities
  // above and Developer below are found.
  install("/Applications/Nested/Deep.app", "org.example.Deep");
  install("/Applications/Developer/Devices.app", "com.apple.dt.Devices");
  install("/Users/ann/Downloads/Portable.app", "org.example.Portable");
  SimApp portable;
  portable.bundleId = "org.example.Portable";
  portable.name = "Portable";
  portable.bundlePath = "/Users/ann/Downloads/Portable.app";
  // It stands outside both Applications folders and is running when the question is asked; the
  // expected list has it.
  desktop().launch(portable);

  const auto apps = JsonValue::parse(owned(mosaro_installed_apps()));
  std::vector<std::string> lines;
  for (const auto& app : apps) {
    lines.push_back(app["name"].get<std::string>() + " " + app["bundle"].get<std::string>() + " " +
                    app["path"].get<std::string>());
  }
  // Sorting by bytes would put "beta" after "Zed", since capitals come first there.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Alpha org.example.Alpha /Applications/Alpha.app",
                       "beta org.example.beta /Applications/beta.app",
                       "Devices com.apple.dt.Devices /Applications/Developer/Devices.app",
                       "Mys org.example.Mid /Applications/Mid.app",
                       "Portable org.example.Portable /Users/ann/Downloads/Portable.app",
                       "Tool org.example.Tool /Applications/Utilities/Tool.app",
                       "Zed org.example.Zed /Applications/Zed.app",
                   }));
}

TEST(InstalledApplicationOrder, NamesThatCompareEqualKeepTheirOrder) {
  std::vector<InstalledAppRecord> apps = {
      {"a.1", "Mail", "/1"}, {"a.2", "b", "/2"}, {"a.3", "mail", "/3"}, {"a.4", "A", "/4"}, {"a.5", "MAIL", "/5"}};
  // Mail, mail and MAIL are equal without case, so they must stay as they came in: a.1, a.3, a.5.
  // A sort that isn't stable would be free to swap them.
  sortByName(apps);
  std::vector<std::string> order;
  for (const auto& app : apps) order.push_back(app.bundle);
  EXPECT_EQ(order, (std::vector<std::string>{"a.4", "a.2", "a.1", "a.3", "a.5"}));
}

TEST_F(SystemQueriesTest, AnIconIsAPngOfTheSizeAskedOrNothing) {
  install("/Applications/Editor.app", "org.example.Editor");
  SimInstalledApp plain;
  plain.path = "/Applications/Plain.app";
  plain.bundleId = "org.example.Plain";
  plain.iconColour.reset();
  desktop().install(plain);

  // 1 and 1024 are the ends of the accepted range; 0 and 1025 are among the refused sizes below.
  for (int size : {1, 64, 1024}) {
    SCOPED_TRACE(size);
    // Starts at a value no answer has, so a length that was never written shows.
    std::int32_t length = -1;
    std::uint8_t* png = mosaro_app_icon("org.example.Editor", size, &length);
    ASSERT_NE(png, nullptr);
    // The signature alone takes 8 bytes of a PNG, so a picture must be longer.
    ASSERT_GT(length, 8);
    QImage picture;
    EXPECT_TRUE(picture.loadFromData(png, length, "PNG"));
    EXPECT_EQ(picture.width(), size);
    EXPECT_EQ(picture.height(), size);
    // The bytes belong to the caller until they are given back here; the picture has been decoded
    // by now and no longer needs them.
    mosaro_free(png);
  }
  std::uint8_t* unmeasured = mosaro_app_icon("org.example.Editor", 16, nullptr);
  EXPECT_NE(unmeasured, nullptr) << "no place for the length is fine";
  mosaro_free(unmeasured);

  struct Row {
    const char* name;
    const char* bundle;
    std::int32_t size;
  };
  const Row refused[] = {
      {"unknown application", "org.example.Missing", 64}, {"no icon", "org.example.Plain", 64},
      {"NULL identifier", nullptr, 64},                   {"size 0", "org.example.Editor", 0},
      {"negative size", "org.example.Editor", -64},      {"too large", "org.example.Editor", 1025},
      {"largest int", "org.example.Editor", INT32_MAX},
  };
  for (const Row& row : refused) {
    SCOPED_TRACE(row.name);
    std::int32_t length = -1;
    EXPECT_EQ(mosaro_app_icon(row.bundle, row.size, &length), nullptr);
    // A refusal also writes the length, so a caller who looks only at that sees 0 and not an old
    // value.
    EXPECT_EQ(length, 0);
    EXPECT_EQ(mosaro_app_icon(row.bundle, row.size, nullptr), nullptr);
  }
}

TEST_F(SystemQueriesTest, IdleTimeIsTheSystemsOrZero) {
  desktop().setIdleSeconds(12.5);
  EXPECT_EQ(mosaro_idle_seconds(), 12.5);
  // NaN, a negative and an infinite time can't be passed on as a number of seconds, so each
  // becomes 0.
  for (double unreadable : {std::nan(""), -3.0, double(INFINITY)}) {
    desktop().setIdleSeconds(unreadable);
    EXPECT_EQ(mosaro_idle_seconds(), 0.0);
  }
}

TEST_F(SystemQueriesTest, PermissionsAreTheSystemsAndThePanesOpenAtTheirAddresses) {
  desktop().setTrusted(false);
  // The argument says whether the system may prompt: false only asks for the state, so the count
  // of prompts stays at 0.
  EXPECT_FALSE(mosaro_ax_trusted(false));
  EXPECT_EQ(desktop().trustPrompts(), 0);
  EXPECT_FALSE(mosaro_ax_trusted(true));
  EXPECT_EQ(desktop().trustPrompts(), 1) << "the system was asked to prompt";
  desktop().setTrusted(true);
  EXPECT_TRUE(mosaro_ax_trusted(true));

  EXPECT_FALSE(mosaro_screen_capture_allowed());
  // Asking grants nothing by itself; the answer changes only when the desktop allows it below.
  mosaro_request_screen_capture();
  EXPECT_EQ(desktop().screenCaptureRequests(), 1);
  desktop().setScreenCaptureAllowed(true);
  EXPECT_TRUE(mosaro_screen_capture_allowed());

  mosaro_open_ax_settings();
  mosaro_open_screen_capture_settings();
  EXPECT_EQ(desktop().openedURLs(),
            (std::vector<std::string>{"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility",
                                      "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"}));
}

TEST_F(SystemQueriesTest, TheLoginItemIsSwitchedThroughTheSystem) {
  EXPECT_FALSE(mosaro_launch_at_login());
  EXPECT_TRUE(mosaro_set_launch_at_login(true));
  EXPECT_TRUE(mosaro_launch_at_login());

  desktop().setLoginItemRefusal("Operation not permitted");
  // The item is on at this point and the system refuses to switch it off: the call returns false,
  // the item stays on and the system's reason goes to the log.
  EXPECT_FALSE(mosaro_set_launch_at_login(false));
  EXPECT_TRUE(mosaro_launch_at_login()) << "a refusal changes nothing";
  const auto lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with(" login item: Operation not permitted")) << lines[0];

  // The refusal is lifted first, so that the next failure can come only from the unsupported
  // service.
  desktop().setLoginItemRefusal(std::nullopt);
  desktop().setLoginItemSupported(false);
  // Reported as off although the item was left on; the state shows again once the service is back.
  EXPECT_FALSE(mosaro_launch_at_login());
  EXPECT_FALSE(mosaro_set_launch_at_login(false));
  EXPECT_EQ(logLines().size(), 1u) << "without the service nothing is tried";
  desktop().setLoginItemSupported(true);
  EXPECT_TRUE(mosaro_launch_at_login()) << "untouched";
}

// The main-thread queries answer a caller on another thread once the main thread has run them.
TEST_F(SystemQueriesTest, MainThreadQueriesCalledElsewhereAnswerThroughTheWait) {
  install("/Applications/Editor.app", "org.example.Editor");
  std::string screens;
  std::int32_t length = 0;
  std::atomic<bool> done = false;
  std::thread library([&] {
    screens = owned(mosaro_screens());
    mosaro_free(mosaro_app_icon("org.example.Editor", 32, &length));
    // Set last, so the loop below stops only after both answers are in.
    done = true;
  });
  // The main loop has to run before the join: the other thread is waiting for work that only this
  // thread can do, and joining first would leave each waiting for the other.
  EXPECT_TRUE(loop->scheduler().pumpUntil([&] { return done.load(); }, std::chrono::seconds(10)));
  library.join();
  EXPECT_EQ(JsonValue::parse(screens).size(), 1u);
  EXPECT_GT(length, 0);
}

}  // namespace
}  // namespace mosaro::host::testing
