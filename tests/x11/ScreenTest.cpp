/*
 * Checks what the platform layer reads from an X server: monitors and their identities, the
 * visible area, keys, idle time and pointer, and whether window pictures and translucent panels
 * are possible. The ScreenTest cases change the monitors of a server that later tests use, so each
 * puts them back. Changes are made by separate clients such as xrandr, and the tests wait with
 * eventually() until the reading connection sees them. The last two tests start servers of their
 * own, as each row needs other server options, and point HOME at them before the platform opens.
 */
#include <poll.h>
#include <xcb/randr.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "OnXServer.h"
#include "WaitCounter.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/sim/VirtualMainLoop.h"
#include "platform/x11/Monitors.h"
#include "platform/x11/WindowFacts.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/X11Platform.h"
#include "platform/x11/XInput.h"

namespace mosaro::platform::x11 {
namespace {

class ScreenTest : public OnXServer {
 protected:
  // Runs xrandr on the test server and waits for it to finish.
  void xrandr(std::vector<std::string> args) {
    // The tool's path goes in front, so args[1] below is the caller's first argument; the list
    // must not be empty.
    args.insert(args.begin(), testing::findProgram("xrandr"));
    auto run = server().start(args);
    EXPECT_EQ(run->wait(std::chrono::seconds(10)), 0) << args[1];
  }

  static std::vector<std::string> names(const std::vector<Monitor>& monitors) {
    std::vector<std::string> out;
    for (const auto& m : monitors) out.push_back(m.name);
    return out;
  }
};

TEST_F(ScreenTest, MonitorsFollowXrandrAndThePrimaryComesFirst) {
  auto initial = readMonitors(*x);
  ASSERT_EQ(initial.size(), 1u);
  EXPECT_EQ(initial[0].area, (Box{0, 0, 1920, 1080}));

  // The geometry is width in pixels/millimetres x height in pixels/millimetres + offset. "none"
  // ties the monitor to no output, and the star before a name makes it the primary one.
  xrandr({"--setmonitor", "LEFT", "960/254x1080/286+0+0", "none"});
  xrandr({"--setmonitor", "*RIGHT", "960/254x1080/286+960+0", "none"});
  ASSERT_TRUE(eventually([&] {
    const auto n = names(readMonitors(*x));
    return std::find(n.begin(), n.end(), "RIGHT") != n.end() && std::find(n.begin(), n.end(), "LEFT") != n.end();
  }));
  const auto monitors = readMonitors(*x);
  // RIGHT was made last and lies to the right, so only its being primary can put it first.
  EXPECT_EQ(monitors[0].name, "RIGHT");
  EXPECT_TRUE(monitors[0].primary);
  EXPECT_EQ(monitors[0].area, (Box{960, 0, 960, 1080}));
  // The wait above has seen LEFT in the list, so the result is used without comparing it to end().
  const auto left = std::find_if(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.name == "LEFT"; });
  EXPECT_EQ(left->area, (Box{0, 0, 960, 1080}));
  EXPECT_NE(left->id, monitors[0].id);

  xrandr({"--delmonitor", "LEFT"});
  xrandr({"--delmonitor", "RIGHT"});
  // The server outlives this test, so it ends only when the list is as long as at the start.
  EXPECT_TRUE(eventually([&] { return readMonitors(*x).size() == initial.size(); }));
}

TEST_F(ScreenTest, DisplaysAreKnownByTheirEdidElseByTheirNames) {
  const auto initial = readMonitors(*x);
  ASSERT_EQ(initial.size(), 1u);
  const xcb_randr_output_t output = initial[0].id;
  EXPECT_EQ(initial[0].uuid, uuidText("screen")) << "without an EDID, the output's name";

  // A display of maker 0x10AC, product 0xA0C4, serial 0x12345678 and serial text "ABC123".
  std::string edid(128, '\0');
  const char fields[] = {0, '\xff', '\xff', '\xff', '\xff', '\xff', '\xff', 0, '\x10', '\xac', '\xc4', '\xa0', '\x78', '\x56', '\x34', '\x12'};
  std::copy(std::begin(fields), std::end(fields), edid.begin());
  const char serial[] = {0, 0, 0, '\xff', 0, 'A', 'B', 'C', '1', '2', '3', '\n', ' ', ' ', ' ', ' ', ' ', ' '};
  // An EDID's first 18-byte descriptor starts at byte 54. Its text ends with a newline and is
  // filled up with spaces, which must not become part of the serial.
  std::copy(std::begin(serial), std::end(serial), edid.begin() + 54);
  // The 0 lets the server create the atom if nobody has used it yet; 4 is the length of the name.
  auto* reply = xcb_intern_atom_reply(x->raw(), xcb_intern_atom(x->raw(), 0, 4, "EDID"), nullptr);
  ASSERT_TRUE(reply);
  const xcb_atom_t edidAtom = reply->atom;
  std::free(reply);
  xcb_randr_change_output_property(x->raw(), output, edidAtom, XCB_ATOM_INTEGER, 8, XCB_PROP_MODE_REPLACE,
                                   static_cast<std::uint32_t>(edid.size()), edid.data());
  // Whatever happens below, the server's next test finds the one output's monitor as it was.
  struct Restore {
    // The destructor runs on every way out, including the early return of a failed ASSERT. What
    // the lambda refers to is declared earlier and so still exists then.
    std::function<void()> undo;
    ~Restore() { undo(); }
  } restore{[&] {
    xcb_randr_delete_output_property(x->raw(), output, edidAtom);
    // Waits until the server has dropped the property before xrandr, a client of its own, goes to
    // work.
    x->roundTrip();
    for (const char* name : {"LEFT", "WORK"}) xrandr({"--delmonitor", name});
  }};
  // The change was sent without waiting for an answer; after this round trip the server has
  // handled it.
  x->roundTrip();

  // Written out instead of computed, so a change in how the text is derived fails here even if it
  // is consistent in itself.
  const std::string display = "34E93723-6856-1297-E00B-087E31AC8971";
  EXPECT_EQ(readMonitors(*x)[0].uuid, display);

  // A monitor made without output is known by its name; a monitor made of the output is the display.
  xrandr({"--setmonitor", "LEFT", "960/254x1080/286+0+0", "none"});
  xrandr({"--setmonitor", "*WORK", "960/254x1080/286+960+0", "screen"});
  // Declared outside the wait, so the checks below look at the very list that ended it.
  std::vector<Monitor> monitors;
  ASSERT_TRUE(eventually([&] {
    monitors = readMonitors(*x);
    return monitors.size() == 2 && monitors[0].name == "WORK";
  }));
  EXPECT_EQ(monitors[0].uuid, display) << "the display under another monitor name";
  EXPECT_EQ(monitors[1].name, "LEFT");
  EXPECT_EQ(monitors[1].uuid, "2CBA9D25-C1EA-F7F3-EF0E-86B1562165B1");

  // A program started again reads the same texts.
  std::string error;
  // A second connection shows that the texts come from the server's state and not from anything
  // the first one remembers.
  auto again = XConnection::open(server().display(), &error);
  ASSERT_TRUE(again) << error;
  const auto reread = readMonitors(*again);
  ASSERT_EQ(reread.size(), 2u);
  EXPECT_EQ(reread[0].uuid, monitors[0].uuid);
  EXPECT_EQ(reread[1].uuid, monitors[1].uuid);
}

// Each wait for the server costs a slow connection (a remote display, a loaded server) its latency once:
// the monitors and the displays, listed many times at start and whenever the screens change, are read
// in a few turns however many monitors there are, not in one turn per fact.
TEST_F(ScreenTest, MonitorsAndDisplaysAreReadInAFewTurnsHoweverManyMonitors) {
  // Stands between `through` and the server and counts the turns. The waiting and the checks of
  // the setup use `x`, which goes to the server directly and so does not disturb the count.
  testing::WaitCounter counter(server().display());
  std::string error;
  auto through = XConnection::open(counter.display(), &error);
  ASSERT_TRUE(through) << error;
  // A writable array, because mkdtemp puts the name it chose in place of the X's.
  char folder[] = "/tmp/mosaro-turns-XXXXXX";
  ASSERT_TRUE(::mkdtemp(folder));
  X11Displays displays(*through, defaults::UserDefaults(folder), "test");

  struct Row {
    const char* what;
    std::vector<std::vector<std::string>> xrandr;
    std::size_t monitors;
  };
  // Both rows are held to the same limits, so a cost that grows with the number of monitors shows
  // in the second. Its four monitors of 480 pixels fill the 1920 of the screen.
  const Row rows[] = {
      {"the output alone", {}, 1},
      {"four monitors, the primary one on the output",
       {{"--setmonitor", "A", "480/127x1080/286+0+0", "none"},
        {"--setmonitor", "B", "480/127x1080/286+480+0", "none"},
        {"--setmonitor", "C", "480/127x1080/286+960+0", "none"},
        {"--setmonitor", "*D", "480/127x1080/286+1440+0", "screen"}},
       4},
  };
  struct Restore {
    std::function<void()> undo;
    ~Restore() { undo(); }
  } restore{[&] {
    for (const char* name : {"A", "B", "C", "D"}) xrandr({"--delmonitor", name});
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    for (const auto& args : row.xrandr) xrandr(args);
    ASSERT_TRUE(eventually([&] { return readMonitors(*x).size() == row.monitors; }));

    // Settles what is still under way on the connection, so that the difference in turns belongs
    // to the one call measured. The same goes for each block below.
    through->roundTrip();
    int before = counter.turns();
    std::vector<MonitorOutput> outputs;
    const auto monitors = readMonitors(*through, &outputs);
    EXPECT_LE(counter.turns() - before, 2);
    ASSERT_EQ(monitors.size(), row.monitors);
    ASSERT_EQ(outputs.size(), row.monitors);
    EXPECT_EQ(outputs[0].name, "screen") << "the primary monitor, on the output, comes first";
    EXPECT_NE(outputs[0].crtc, 0u) << "the output is lit";
    for (std::size_t i = 1; i < outputs.size(); ++i) EXPECT_EQ(outputs[i].name, "") << monitors[i].name;

    through->roundTrip();
    before = counter.turns();
    const auto online = displays.onlineDisplays();
    EXPECT_LE(counter.turns() - before, 3);
    ASSERT_EQ(online.size(), row.monitors);
    EXPECT_EQ(online[0].connector, "screen");
    EXPECT_TRUE(online[0].currentMode) << "the lit output's mode";

    through->roundTrip();
    before = counter.turns();
    const auto modes = displays.modes(online[0].id);
    EXPECT_LE(counter.turns() - before, 3);
    // With one monitor the whole output is shown and its modes apply; in the second row D covers
    // 480 of its 1920 pixels.
    EXPECT_EQ(modes.has_value(), row.monitors == 1) << "a monitor over part of the output has no modes of its own";

    through->roundTrip();
    before = counter.turns();
    const auto framebuffers = displays.framebuffers();
    EXPECT_LE(counter.turns() - before, 2);
    ASSERT_TRUE(framebuffers);
    EXPECT_EQ(framebuffers->size(), 1u) << "the one connected output, however many monitors show it";
  }
  std::filesystem::remove_all(folder);
}

TEST_F(ScreenTest, APanelStrutShrinksTheVisibleArea) {
  auto client = startClient();
  const xcb_window_t panel = makeWindow(*client, "type=dock\tstrut=0,0,40,0\tgeometry=1920x40+0+0");
  // The window manager publishes the new work area some time after the panel appears, and the
  // reads below depend on it.
  ASSERT_TRUE(eventually([&] {
    const auto d = readDesktopState(*x);
    return !d.workareas.empty() && d.workareas[0].y == 40;
  }));
  const auto facts = readWindowFacts(*x, std::vector<xcb_window_t>{panel}, AllFacts);
  EXPECT_EQ(facts[0].kind(), WindowKind::Other);
  ASSERT_TRUE(facts[0].strut);
  const auto monitor = readMonitors(*x)[0];
  const auto desktops = readDesktopState(*x);
  const std::vector<Strut> struts{*facts[0].strut};
  // The work area already leaves out the panel's 40 pixels and the strut names them again: the
  // height must be 1080 - 40 = 1040, not 1000. Without a work area, the strut alone has to give
  // the same result.
  EXPECT_EQ(visibleArea(monitor.area, desktops.workareas[0], struts, 1920, 1080), (Box{0, 40, 1920, 1040}));
  EXPECT_EQ(visibleArea(monitor.area, std::nullopt, struts, 1920, 1080), (Box{0, 40, 1920, 1040}));
}

TEST_F(ScreenTest, PostsKeysWithModifiersAndReadsIdleTimeAndPointer) {
  auto client = startClient();
  const xcb_window_t w = makeWindow(*client, "title=keys\tkeys=1");
  // Keys go to the window with the focus, so nothing may be posted before the client reports
  // having it.
  ASSERT_EQ(client->expect("focus ", bound), std::to_string(w));
  XInput input(*x);
  std::vector<std::string> modifierKeycodes;
  // The client reports a key as "keycode state". The space ends the number, so a modifier with
  // keycode 10 would not match a report that begins with 105.
  for (const auto& m : modifierKeys()) modifierKeycodes.push_back(std::to_string(input.keycodeFor(m.keysym, m.evdev)) + " ");
  // The next key press that is not one of the modifier keys held around it.
  auto nextKey = [&]() -> std::optional<std::string> {
    for (;;) {
      // A wait that runs out gives no value, which ends the loop and fails the test instead of
      // hanging it.
      auto key = client->expect("key ", bound);
      if (!key) return key;
      if (std::none_of(modifierKeycodes.begin(), modifierKeycodes.end(),
                       [&](const std::string& m) { return key->rfind(m, 0) == 0; }))
        return key;
    }
  };
  // What is posted, a Mac key code with Mac modifier flags, and what the client must then see, an
  // X keycode with the X modifier state.
  struct Case {
    std::uint16_t mac;
    std::uint64_t flags;
    unsigned keycode;
    unsigned state;
  } cases[] = {
      {0x00, 0, 38, 0},                                   // a
      {0x00, macflags::command, 38, xmods::mod4},         // Command-A: Super
      {0x7B, macflags::option | macflags::shift, 113, xmods::mod1 | xmods::shift},  // Left with Alt and Shift
      {0x24, macflags::control, 36, xmods::control},      // Return
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(input.postKey(c.mac, c.flags));
    const auto key = nextKey();
    ASSERT_TRUE(key) << c.mac;
    // The first row expects "38 0". In X the state holds the modifiers down just before the key,
    // so this also shows that they are pressed first.
    EXPECT_EQ(*key, std::to_string(c.keycode) + " " + std::to_string(c.state)) << c.mac;
  }
  EXPECT_FALSE(input.postKey(0x0A, 0));

  const auto idle = input.idleSeconds();
  ASSERT_TRUE(idle);
  EXPECT_GE(*idle, 0.0);
  EXPECT_LT(*idle, 60.0) << "keys were just posted";
  const auto pointer = input.pointer();
  ASSERT_TRUE(pointer);
  EXPECT_GE(pointer->x, 0);
  EXPECT_LT(pointer->x, 1920);
}

// Window pictures, and with them the glides, come through the Composite extension: a server without it
// must not be said to allow them, and says why.
// The platform reads the user defaults of HOME: the server's own folder stands in for it while this lives.
struct ServerHome {
  // The members are initialised before this body runs, although they are declared further down, so
  // they hold the HOME from before. The 5 skips "HOME=".
  explicit ServerHome(testing::XServer& server) {
    for (const std::string& entry : server.env())
      if (entry.rfind("HOME=", 0) == 0) setenv("HOME", entry.c_str() + 5, 1);
  }
  // `before` only tells whether HOME was set at all; its value comes from the copy, and a variable
  // that did not exist is removed again.
  ~ServerHome() { before ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME"); }
  const char* before = std::getenv("HOME");
  // A copy, because setenv() may invalidate the text getenv() pointed to.
  std::string home = before ? before : "";
};

TEST(WindowPictures, AreAllowedOnlyWhereTheServerHasComposite) {
  for (const bool composite : {true, false}) {
    SCOPED_TRACE(composite ? "with Composite" : "without Composite");
    testing::XServer::Options options;
    options.windowManager = false;
    options.composite = composite;
    testing::XServer server(options);
    // Declared after the server and before the platform: HOME is in place when the platform opens,
    // and comes back only after the platform is gone.
    ServerHome home(server);
    std::string error;
    auto platform = X11Platform::open(std::make_shared<sim::VirtualMainLoop>(), server.display(), error);
    ASSERT_TRUE(platform) << error;
    EXPECT_EQ(platform->system().screenCaptureAllowed(), composite);
    EXPECT_EQ(platform->system().screenCaptureRefusal(), composite ? "" : "the X server has no Composite extension")
        << "the program's log says why glides are jumps";
  }
}

// Under a compositor our panels are translucent, but the toolkit gives a translucent window alpha only
// where the server has a visual of the root's channel sizes with 8 bits of alpha: at 16-bit colour there
// is none, and their corners and shadows would show black. There a compositor does not count.
TEST(PanelWindows, CountACompositorOnlyWhereTranslucentWindowsGetAlpha) {
  for (const auto& [depth, counted] : {std::pair{"24", true}, std::pair{"16", false}}) {
    SCOPED_TRACE(std::string(depth) + "-bit colour");
    testing::XServer server({.windowManager = false, .arguments = {"-screen", "0", std::string("800x600x") + depth}});
    auto compositor = server.start({testing::findProgram("xcompmgr"), "-n"});
    xcb_connection_t* c = xcb_connect(server.display().c_str(), nullptr);
    // xcb_connect returns a connection object even when it fails, so the error state is asked for
    // instead of testing for null.
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // A compositor announces itself by owning this selection, here for screen 0; 13 is the length
    // of the name.
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 13, "_NET_WM_CM_S0"), nullptr);
    ASSERT_TRUE(atom);
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    // XFixes wants the client's version before any other request. The answer itself is not needed.
    std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
    // Asked for before the first look at the owner, so an arrival between the look and the wait
    // still sends an event.
    xcb_xfixes_select_selection_input(c, root, selection, XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    const auto owned = [&] {
      auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
      const bool yes = owner && owner->owner != XCB_NONE;
      std::free(owner);
      return yes;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!owned() && std::chrono::steady_clock::now() < deadline) {
      // The owner's arrival, told by XFixes, ends the wait.
      pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
      // While the owner's reply is read, xcb may already have taken the event off the socket, and
      // poll() would not wake for it. The limit of 200 ms makes that a short delay.
      poll(&p, 1, 200);
      while (xcb_generic_event_t* e = xcb_poll_for_event(c)) std::free(e);
    }
    ASSERT_TRUE(owned()) << "xcompmgr did not start";
    xcb_disconnect(c);

    ServerHome home(server);
    std::string error;
    // Opened only once the compositor owns its selection, so the colour depth alone decides
    // between the two rows.
    auto platform = X11Platform::open(std::make_shared<sim::VirtualMainLoop>(), server.display(), error);
    ASSERT_TRUE(platform) << error;
    ASSERT_TRUE(platform->panelWindows());
    EXPECT_EQ(platform->panelWindows()->compositing(), counted);
  }
}

}  // namespace
}  // namespace mosaro::platform::x11
