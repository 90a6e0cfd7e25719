/*
 * Runs the engine with the real display manager against the one output of the test server, which
 * is given an EDID so that it can be recognised like a physical monitor. The fixture talks to the
 * server over its own connection to add modes, set the CRTC and read back what happened, while the
 * tests act through the C interface, DisplaySafety or the backend's configuration calls. The
 * output is shared by the tests, so its first state is recorded in SetUp and put back in TearDown.
 * HOME points to a temporary folder while the engine lives, which keeps stored settings apart from
 * the user's.
 */
#include <xcb/randr.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Displays/DisplayManager.h"
#include "Displays/DisplaySafety.h"
#include "Engine/MosaroInterface.h"
#include "EngineOnX11.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/x11/Monitors.h"
#include "support/ScopedVariable.h"

namespace mosaro::platform::x11 {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
namespace DisplaySafety = displays::DisplaySafety;

// The Xvfb output with its EDID: maker 0x10AC ("DEL"), product 0xA0C4, serial 0x12345678, "ABC123".
std::string testEdid() {
  // A block of 128 zero bytes is filled in at two places: the identifying fields at the start and
  // a serial number text at offset 54. Product and serial are stored with the low byte first, so
  // 0xA0C4 appears as c4 a0, but the maker is stored high byte first. Character arrays are used
  // because the data contains zero bytes, at which a C string would end.
  std::string edid(128, '\0');
  const char fields[] = {0, '\xff', '\xff', '\xff', '\xff', '\xff', '\xff', 0, '\x10', '\xac', '\xc4', '\xa0', '\x78', '\x56', '\x34', '\x12', 5, 31};
  std::copy(std::begin(fields), std::end(fields), edid.begin());
  const char serial[] = {0, 0, 0, '\xff', 0, 'A', 'B', 'C', '1', '2', '3', '\n', ' ', ' ', ' ', ' ', ' ', ' '};
  std::copy(std::begin(serial), std::end(serial), edid.begin() + 54);
  return edid;
}
// Written out instead of computed, so a change in how the identifier is derived from the EDID
// makes the tests fail.
constexpr const char* kEdidUuid = "34E93723-6856-1297-E00B-087E31AC8971";

// Never calls the answer callback, so a test cannot be held up by a question or have one answered
// for it.
class NoAlert final : public displays::KeepAlert {
 public:
  void show(std::function<void(Answer)>) override {}
  void close() override {}
};

// xcb replies are allocated with malloc, so a unique_ptr holding one must release it with free
// rather than delete.
template <class T>
struct Freed {
  void operator()(T* p) const { std::free(p); }
};

// The engine on the suite's server with the real display manager, HOME in the test's folder, and the
// one output carrying an EDID from before the backend opened to the end of the test.
class DisplaysOnX11 : public EngineOnX11 {
 protected:
  // The order matters. HOME is replaced before the engine exists, the connection is opened next,
  // and the EDID is in place before EngineOnX11::SetUp() opens the backend, so the display is
  // known by it from the start.
  void SetUp() override {
    home_ = std::make_unique<mosaro::testing::ScopedVariable>("HOME", temp.path().c_str());
    OnXServer::SetUp();
    output = firstOutput();
    ASSERT_NE(output, 0u);
    edidAtom_ = internAtom("EDID");
    const std::string edid = testEdid();
    xcb_randr_change_output_property(x->raw(), output, edidAtom_, XCB_ATOM_INTEGER, 8, XCB_PROP_MODE_REPLACE,
                                     static_cast<std::uint32_t>(edid.size()), edid.data());
    // Recorded before a test can change the mode or position; TearDown relies on it.
    original_ = crtcNow();
    // Requests on different connections have no fixed order. The round trip makes sure the server
    // has handled the property before the backend's connection looks for it.
    x->roundTrip();
    EngineOnX11::SetUp();
    // The engine made by the base class is dropped before another set of components is installed,
    // and the next call to shared() builds one with the real display manager.
    engine.reset();
    host::MosaroEngine::install(platform, [](Platform& p) {
      host::EngineComponents c = host::makeMinimalComponents(p);
      c.displays = std::make_unique<displays::DisplayManager>(p, std::make_unique<NoAlert>());
      return c;
    });
    engine = host::MosaroEngine::shared();
  }

  void TearDown() override {
    // If SetUp found no output, there is nothing to restore, and the requests below would name
    // output 0.
    if (output != 0) {
      // The next test finds the output lit as it was, without EDID.
      const auto now = crtcNow();
      const auto crtc = original_.crtc != XCB_NONE ? original_.crtc : now.crtc;
      // The old mode goes back first, because the server does not let go of a mode that is in use.
      // After that each added mode is detached from the output and then destroyed.
      setCrtc(crtc, original_.mode, original_.x, original_.y, {output});
      for (xcb_randr_mode_t mode : made_) {
        xcb_randr_delete_output_mode(x->raw(), output, mode);
        xcb_randr_destroy_mode(x->raw(), mode);
      }
      xcb_randr_delete_output_property(x->raw(), output, edidAtom_);
      x->roundTrip();
    }
    // The base class goes down before HOME is restored, so nothing the engine stores while closing
    // lands in the real home folder.
    EngineOnX11::TearDown();
    home_.reset();
  }

  xcb_atom_t internAtom(const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, Freed<xcb_intern_atom_reply_t>> reply(xcb_intern_atom_reply(
        x->raw(), xcb_intern_atom(x->raw(), 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_NONE;
  }

  // Besides finding the output, it refreshes configTime_, which the output and CRTC requests below
  // must carry. It returns 0 when there is no reply or no output.
  xcb_randr_output_t firstOutput() {
    std::unique_ptr<xcb_randr_get_screen_resources_current_reply_t, Freed<xcb_randr_get_screen_resources_current_reply_t>>
        reply(xcb_randr_get_screen_resources_current_reply(
            x->raw(), xcb_randr_get_screen_resources_current(x->raw(), x->root()), nullptr));
    if (!reply || xcb_randr_get_screen_resources_current_outputs_length(reply.get()) < 1) return 0;
    configTime_ = reply->config_timestamp;
    return xcb_randr_get_screen_resources_current_outputs(reply.get())[0];
  }

  // The defaults describe an output that is not lit: no CRTC, no mode and position 0,0.
  struct Crtc {
    xcb_randr_crtc_t crtc = XCB_NONE;
    xcb_randr_mode_t mode = XCB_NONE;
    int x = 0, y = 0;
  };
  Crtc crtcNow() {
    // Called for its side effect on configTime_; the server rejects queries made with an outdated
    // configuration time, and adding a mode or monitor can change it.
    firstOutput();
    std::unique_ptr<xcb_randr_get_output_info_reply_t, Freed<xcb_randr_get_output_info_reply_t>> info(
        xcb_randr_get_output_info_reply(x->raw(), xcb_randr_get_output_info(x->raw(), output, configTime_), nullptr));
    Crtc c;
    if (!info || info->crtc == XCB_NONE) return c;
    c.crtc = info->crtc;
    std::unique_ptr<xcb_randr_get_crtc_info_reply_t, Freed<xcb_randr_get_crtc_info_reply_t>> crtc(
        xcb_randr_get_crtc_info_reply(x->raw(), xcb_randr_get_crtc_info(x->raw(), c.crtc, configTime_), nullptr));
    if (!crtc) return c;
    c.mode = crtc->mode;
    c.x = crtc->x;
    c.y = crtc->y;
    return c;
  }

  // The configuration time is fetched right before the change, as the server refuses a stale one.
  // The assertions leave just this helper, so a caller goes on after a failure, and TearDown still
  // removes its modes.
  void setCrtc(xcb_randr_crtc_t crtc, xcb_randr_mode_t mode, int left, int top, std::vector<xcb_randr_output_t> outputs) {
    firstOutput();
    std::unique_ptr<xcb_randr_set_crtc_config_reply_t, Freed<xcb_randr_set_crtc_config_reply_t>> reply(
        xcb_randr_set_crtc_config_reply(
            x->raw(),
            xcb_randr_set_crtc_config(x->raw(), crtc, XCB_CURRENT_TIME, configTime_, static_cast<std::int16_t>(left),
                                      static_cast<std::int16_t>(top), mode, XCB_RANDR_ROTATION_ROTATE_0,
                                      static_cast<std::uint32_t>(outputs.size()), outputs.data()),
            nullptr));
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, XCB_RANDR_SET_CONFIG_SUCCESS);
  }

  // A mode made on the test's own connection (Xvfb drops it when that connection closes) and offered by
  // the output.
  xcb_randr_mode_t addMode(std::string name, std::uint16_t w, std::uint16_t h, std::uint32_t clock, std::uint16_t htotal,
                           std::uint16_t vtotal, std::uint32_t flags = 0) {
    // The sync positions are mere placeholders near the visible size. What the tests depend on is
    // the refresh rate, which follows from the clock divided by htotal times vtotal.
    xcb_randr_mode_info_t info{};
    info.width = w;
    info.height = h;
    info.dot_clock = clock;
    info.hsync_start = static_cast<std::uint16_t>(w + 8);
    info.hsync_end = static_cast<std::uint16_t>(w + 16);
    info.htotal = htotal;
    info.vsync_start = static_cast<std::uint16_t>(h + 2);
    info.vsync_end = static_cast<std::uint16_t>(h + 4);
    info.vtotal = vtotal;
    info.name_len = static_cast<std::uint16_t>(name.size());
    info.mode_flags = flags;
    std::unique_ptr<xcb_randr_create_mode_reply_t, Freed<xcb_randr_create_mode_reply_t>> reply(
        xcb_randr_create_mode_reply(
            x->raw(), xcb_randr_create_mode(x->raw(), x->root(), info, static_cast<std::uint32_t>(name.size()), name.data()),
            nullptr));
    if (!reply) return XCB_NONE;
    // Noted at once, so TearDown removes the mode even if the test stops early.
    made_.push_back(reply->mode);
    xcb_randr_add_output_mode(x->raw(), output, reply->mode);
    // Once this returns, the server offers the mode, and the engine's separate connection will see
    // it.
    x->roundTrip();
    return reply->mode;
  }

  // Owns the engine's string: the value is parsed first, the buffer is then released with
  // mosaro_free, and a null pointer gives a JSON null.
  static json parsed(char* text) {
    if (!text) return nullptr;
    json value = json::parse(text);
    mosaro_free(text);
    return value;
  }
  json modesJson(std::uint32_t display) { return parsed(mosaro_display_modes(display)); }

  xcb_randr_output_t output = 0;

 private:
  std::unique_ptr<mosaro::testing::ScopedVariable> home_;
  xcb_atom_t edidAtom_ = XCB_NONE;
  xcb_timestamp_t configTime_ = XCB_CURRENT_TIME;
  Crtc original_;
  std::vector<xcb_randr_mode_t> made_;
};

TEST_F(DisplaysOnX11, TheOutputIsADisplayKnownByItsEdidAsItsScreenIs) {
  const auto online = platform->displays().onlineDisplays();
  ASSERT_EQ(online.size(), 1u);
  const OnlineDisplay& d = online[0];
  // The RandR output's own id serves as the display id, and the screen list below must use the
  // same one so that both can be matched.
  EXPECT_EQ(d.id, output);
  EXPECT_EQ(d.connector, "screen");
  EXPECT_FALSE(d.builtin);
  EXPECT_EQ(d.uuid, kEdidUuid);
  EXPECT_EQ(d.vendor, 0x10ACu);
  EXPECT_EQ(d.model, 0xA0C4u);
  ASSERT_TRUE(d.currentMode);
  EXPECT_EQ(d.currentMode->width, 1920);

  const json screens = parsed(mosaro_screens());
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0]["id"], output);
  EXPECT_EQ(screens[0]["uuid"], kEdidUuid);

  EXPECT_EQ(DisplaySafety::externalUUIDs(platform->displays()), std::set<std::string>{kEdidUuid});
  // The description prints maker and product in decimal: 0x10AC is 4268 and 0xA0C4 is 41156. The
  // serial 0x12345678 becomes 305419896. The refresh rate after the @ is left out of the
  // comparison.
  const std::string description = DisplaySafety::describe(platform->displays());
  EXPECT_TRUE(description.starts_with("displays: " + std::to_string(output) + " ext 4268/41156 34E93723 1920x1080@"))
      << description;
  EXPECT_TRUE(description.ends_with(" | connectors: AlphanumericSerialNumber=ABC123,ManufacturerID=DEL,ProductID=41156,"
                                    "SerialNumber=305419896,WeekOfManufacture=5,YearOfManufacture=2021"))
      << description;
}

TEST_F(DisplaysOnX11, ModesAreTheOutputsInOrderAndASwitchMarksTheNewOneCurrent) {
  const json before = modesJson(output);
  ASSERT_FALSE(before.empty());
  const auto wasCurrent = std::count_if(before.begin(), before.end(), [](const json& m) { return m["current"] == true; });
  EXPECT_EQ(wasCurrent, 1);

  // 74250000 / (1650 * 750) is exactly 60 Hz. The interlaced mode gives 20000000 / (1000 * 500) =
  // 40 frames per second, and two fields per frame make that 80.
  const xcb_randr_mode_t hd = addMode("1280x720", 1280, 720, 74250000, 1650, 750);
  const xcb_randr_mode_t interlaced = addMode("800x600i", 800, 600, 20000000, 1000, 500, XCB_RANDR_MODE_FLAG_INTERLACE);
  ASSERT_NE(hd, XCB_NONE);
  ASSERT_NE(interlaced, XCB_NONE);
  const json modes = modesJson(output);
  ASSERT_EQ(modes.size(), before.size() + 2);
  // New modes are appended in the order in which they were added, so the last two entries are the
  // ones made above.
  const json& hdMode = modes[modes.size() - 2];
  const json& iMode = modes[modes.size() - 1];
  EXPECT_EQ(hdMode["id"], hd);
  EXPECT_EQ(hdMode["w"], 1280);
  EXPECT_EQ(hdMode["pw"], 1280);
  EXPECT_EQ(hdMode["h"], 720);
  EXPECT_EQ(hdMode["ph"], 720);
  EXPECT_NEAR(hdMode["hz"].get<double>(), 60.0, 1e-9);
  EXPECT_EQ(iMode["id"], interlaced);
  EXPECT_NEAR(iMode["hz"].get<double>(), 80.0, 1e-9) << "an interlaced mode draws two fields per frame";

  // The callback holds a reference to this vector. It is declared before the subscription, so it
  // is destroyed after the subscription has ended.
  std::vector<DisplayChange> notices;
  const Subscription heard =
      platform->displays().onReconfigured([&](const DisplayChange& change) { notices.push_back(change); });
  ASSERT_TRUE(mosaro_set_display_mode(output, static_cast<std::int32_t>(hd)));
  ASSERT_TRUE(pump([&] { return !notices.empty(); })) << "the switch is heard";
  EXPECT_EQ(notices[0], (DisplayChange{output, false, false}));
  const json after = modesJson(output);
  std::vector<json> current;
  std::copy_if(after.begin(), after.end(), std::back_inserter(current), [](const json& m) { return m["current"] == true; });
  ASSERT_EQ(current.size(), 1u);
  EXPECT_EQ(current[0]["id"], hd);
  // The new mode is smaller than the old one, and the switch must leave the output at its offset
  // rather than place it anew.
  EXPECT_EQ(crtcNow().x, 0) << "the position is kept";

  EXPECT_FALSE(mosaro_set_display_mode(output, 0x7ffffff)) << "a mode the output does not offer";
}

TEST_F(DisplaysOnX11, AnIdThatNamesNoDisplayHasNoModesAndNoSwitch) {
  constexpr std::uint32_t nothing = 0x7ffffff;
  char* modes = mosaro_display_modes(nothing);
  ASSERT_TRUE(modes);
  EXPECT_STREQ(modes, "[]");
  mosaro_free(modes);
  const json real = modesJson(output);
  ASSERT_FALSE(real.empty());
  // The mode id is a real one, so the unknown display is the sole reason for the refusal.
  EXPECT_FALSE(mosaro_set_display_mode(nothing, real[0]["id"].get<std::int32_t>()));
  // The two directions differ for an unknown display: switching on reports no error, while
  // switching off gives a refusal as text.
  EXPECT_EQ(DisplaySafety::setEnabled(platform->displays(), nothing, true), std::nullopt) << "gone: nothing to light";
  const auto off = DisplaySafety::setEnabled(platform->displays(), nothing, false);
  ASSERT_TRUE(off);
  EXPECT_TRUE(off->starts_with("refused:")) << *off;
}

// `xrandr --setmonitor` over half of the output: the half is a screen of its own, but a mode picked for it
// would resize the whole output. It offers none, and its screen shows its own size, not the output's.
TEST_F(DisplaysOnX11, AMonitorOverPartOfItsOutputOffersNoModes) {
  // Prepends the program's full path and waits for the exit, so callers pass just the options and
  // can compare the status with 0.
  const auto xrandr = [&](std::vector<std::string> args) {
    args.insert(args.begin(), testing::findProgram("xrandr"));
    return server().start(args)->wait(10s);
  };
  // Removes the monitor if an assertion leaves the test early. After the normal deletion needed is
  // cleared, so it is not deleted twice.
  struct Restore {
    std::function<std::optional<int>(std::vector<std::string>)> xrandr;
    bool needed = true;
    ~Restore() {
      if (needed) xrandr({"--delmonitor", "HALF"});
    }
  } restore{xrandr};
  ASSERT_FALSE(modesJson(output).empty());

  ASSERT_EQ(xrandr({"--setmonitor", "HALF", "960/254x1080/286+0+0", "screen"}), 0);
  json screens;
  // The backend learns of the monitor through events, so the list is fetched again on each turn.
  // It is kept outside the lambda so that a timeout can print the last list seen.
  ASSERT_TRUE(pump([&] {
    screens = parsed(mosaro_screens());
    return screens.size() == 1 && screens[0]["frame"]["w"] == 960;
  })) << screens.dump();
  EXPECT_EQ(screens[0]["id"], output) << "the monitor is still known by its output";
  EXPECT_EQ(modesJson(output), json::array());

  ASSERT_EQ(xrandr({"--delmonitor", "HALF"}), 0);
  restore.needed = false;
  ASSERT_TRUE(pump([&] {
    screens = parsed(mosaro_screens());
    return screens.size() == 1 && screens[0]["frame"]["w"] == 1920;
  })) << screens.dump();
  const json whole = modesJson(output);
  EXPECT_EQ(std::count_if(whole.begin(), whole.end(), [](const json& m) { return m["current"] == true; }), 1)
      << "the whole output offers its modes again";
}

TEST_F(DisplaysOnX11, TheOnlyLitOutputIsNeverSwitchedOff) {
  EXPECT_TRUE(DisplaySafety::available(platform->displays()));
  // DisplaySafety answers with a reason instead of acting: with this output off, no lit display
  // would remain.
  EXPECT_EQ(DisplaySafety::setEnabled(platform->displays(), output, false), "noExternal");
  EXPECT_NE(crtcNow().crtc, static_cast<xcb_randr_crtc_t>(XCB_NONE));
}

TEST_F(DisplaysOnX11, BelowTheGuardAnOutputSwitchedOffComesBackWithItsModeAndPosition) {
  const xcb_randr_mode_t hd = addMode("1280x720", 1280, 720, 74250000, 1650, 750);
  ASSERT_NE(hd, XCB_NONE);
  const Crtc lit = crtcNow();
  ASSERT_NE(lit.crtc, static_cast<xcb_randr_crtc_t>(XCB_NONE));
  // The odd position makes the later check meaningful: 100,50 cannot be confused with a default of
  // 0,0. The 1280x720 picture still fits into the 1920x1080 screen there.
  setCrtc(lit.crtc, hd, 100, 50, {output});

  Displays& displays = platform->displays();
  // Uses the backend directly, because DisplaySafety would refuse to switch off the only output. A
  // change is gathered in a configuration and takes effect with complete(); 0 means success in
  // both steps.
  auto off = displays.beginConfiguration();
  ASSERT_TRUE(off);
  ASSERT_EQ(off->setEnabled(output, false), 0);
  ASSERT_EQ(off->complete(ConfigurationScope::session), 0);
  EXPECT_EQ(crtcNow().crtc, static_cast<xcb_randr_crtc_t>(XCB_NONE));
  const auto kept = defaults::UserDefaults::inHome().value("app.mosaro.Mosaro", X11Displays::kSwitchedOffKey);
  ASSERT_TRUE(kept) << "kept where the watchdog finds it";
  // The record is filed under the connector's name and holds the position, because a dark output
  // no longer has a CRTC from which to read it.
  EXPECT_EQ((*kept)["screen"]["x"], 100);

  auto on = displays.beginConfiguration();
  ASSERT_TRUE(on);
  ASSERT_EQ(on->setEnabled(output, true), 0);
  ASSERT_EQ(on->complete(ConfigurationScope::session), 0);
  const Crtc back = crtcNow();
  EXPECT_EQ(back.mode, hd);
  EXPECT_EQ(back.x, 100);
  EXPECT_EQ(back.y, 50);
  // After the output is lit again, its record is gone but the stored value remains as an empty
  // object, so no stale position is left for a later start.
  EXPECT_EQ(defaults::UserDefaults::inHome().value("app.mosaro.Mosaro", X11Displays::kSwitchedOffKey),
            std::optional<defaults::Json>(defaults::Json::object()));

  auto again = displays.beginConfiguration();
  ASSERT_TRUE(again);
  // Switching on a lit output is accepted without effect. The configuration is cancelled, as there
  // is nothing to complete.
  EXPECT_EQ(again->setEnabled(output, true), 0) << "lit already";
  again->cancel();
}

TEST_F(DisplaysOnX11, TheStatusWithoutABuiltInDisplay) {
  // The comparison is on text, which works because the JSON library writes object keys in sorted
  // order and without blanks.
  EXPECT_EQ(parsed(mosaro_display_status()).dump(),
            R"({"anchors":[],"available":true,"builtinDisabled":false,"builtinOnline":false,"error":null,)"
            R"("externalOnline":true,"policy":0})");
  EXPECT_FALSE(mosaro_toggle_builtin()) << "no built-in display was ever seen";
  // The failed toggle leaves its reason in the status, where error was null before the call. The
  // output must have stayed lit.
  EXPECT_EQ(parsed(mosaro_display_status())["error"], "noBuiltIn");
  EXPECT_NE(crtcNow().crtc, static_cast<xcb_randr_crtc_t>(XCB_NONE));
}

}  // namespace
}  // namespace mosaro::platform::x11
