/*
 * Checks the other direction: which host function an engine method calls and exactly what it
 * passes. The tests are tables whose rows hold an action and the calls expected from it; a loop
 * runs a row, takes the calls recorded by the fake host and compares the whole list, so an extra
 * call fails as well as a missing one. Plain values come first, then queries with simple answers,
 * then commands that send JSON. The last test makes sure that a value which cannot be encoded
 * never gets as far as the host.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>

#include "BridgeFixture.h"

namespace mosaro::testing {
namespace {

// The frame differs from both targets below, so a command that sent the window's present frame
// instead of its target would not match.
WindowInfo window(std::int64_t pid, std::int64_t wid) {
  WindowInfo info;
  info.pid = pid;
  info.wid = wid;
  info.frame = Bounds(100, 100, 600, 400);
  return info;
}

const WindowInfo kMail = window(10, 101);
const WindowInfo kNotes = window(11, 202);
// The left and right halves of an area 1440 wide that begins 25 below the top.
const Bounds kLeft(0, 25, 720, 875);
const Bounds kRight(720, 25, 720, 875);

// One command and the complete list of calls it may cause. An empty list means that the host must
// not be called at all.
struct CallRow {
  const char* name;
  std::function<void(Engine&)> act;
  std::vector<HostCall> expected;
};

using EngineCallsTest = BridgeTest;

TEST_F(EngineCallsTest, CommandsWithPlainValuesReachTheirFunctionWithTheirArguments) {
  // Arguments are compared as text: integers are bare, so 0x100 appears as 256, and real numbers
  // keep a decimal, so 716 appears as 716.0. The rows for postKey show how its last argument
  // chooses the function: a pid above zero goes to mosaro_post_key_to_pid, which takes the pid
  // first, while zero and negative values go to the system through mosaro_post_key without a pid.
  const CallRow rows[] = {
      {"mode hidden", [](Engine& e) { e.setMode(WindowMode::hidden); }, {{"mosaro_set_mode", {"0"}}}},
      {"mode panel", [](Engine& e) { e.setMode(WindowMode::panel); }, {{"mosaro_set_mode", {"1"}}}},
      {"mode editor", [](Engine& e) { e.setMode(WindowMode::editor); }, {{"mosaro_set_mode", {"2"}}}},
      {"mode dialog", [](Engine& e) { e.setMode(WindowMode::dialog); }, {{"mosaro_set_mode", {"3"}}}},
      {"appearance", [](Engine& e) { e.setAppearance(2); }, {{"mosaro_set_appearance", {"2"}}}},
      {"display policy", [](Engine& e) { e.setDisplayPolicy(1); }, {{"mosaro_set_display_policy", {"1"}}}},
      {"panel height", [](Engine& e) { e.setPanelHeight(320.5); }, {{"mosaro_set_panel_height", {"320.5"}}}},
      {"animation", [](Engine& e) { e.setAnimation(true); }, {{"mosaro_set_animation", {"true"}}}},
      {"system tiling", [](Engine& e) { e.setSystemTiling(false); }, {{"mosaro_set_system_tiling", {"false"}}}},
      {"focus window", [](Engine& e) { e.focusWindow(kNotes); }, {{"mosaro_focus_window", {"11", "202"}}}},
      {"move overlay", [](Engine& e) { e.moveOverlay("seam-1", Bounds(716, 25, 8, 875), true); },
       {{"mosaro_move_overlay", {"seam-1", "716.0", "25.0", "8.0", "875.0", "true"}}}},
      {"activate app", [](Engine& e) { e.activateApp(42); }, {{"mosaro_activate_app", {"42"}}}},
      {"raw move", [](Engine& e) { e.rawMove(42, Bounds(1, 2, 3.5, 4)); },
       {{"mosaro_raw_move", {"42", "1.0", "2.0", "3.5", "4.0"}}}},
      {"key to the system", [](Engine& e) { e.postKey(0, 0x100, 0); }, {{"mosaro_post_key", {"0", "256"}}}},
      {"key with a negative pid goes to the system", [](Engine& e) { e.postKey(12, 0x200, -4); },
       {{"mosaro_post_key", {"12", "512"}}}},
      {"key to process 1", [](Engine& e) { e.postKey(0, 0x100, 1); }, {{"mosaro_post_key_to_pid", {"1", "0", "256"}}}},
      {"hide toast", [](Engine& e) { e.hideToast("moved"); }, {{"mosaro_hide_toast", {"moved"}}}},
      {"log", [](Engine& e) { e.log("controller: ready"); }, {{"mosaro_log", {"controller: ready"}}}},
      {"activate last app", [](Engine& e) { e.activateLastApp(); }, {{"mosaro_activate_last_app", {}}}},
      {"end live", [](Engine& e) { e.endLive(); }, {{"mosaro_live_end", {}}}},
      {"hide hint", [](Engine& e) { e.hideHint(); }, {{"mosaro_hide_hint", {}}}},
      {"unregister hot keys", [](Engine& e) { e.unregisterHotkeys(); }, {{"mosaro_unregister_hotkeys", {}}}},
      {"check for updates", [](Engine& e) { e.checkForUpdates(); }, {{"mosaro_check_for_updates", {}}}},
      {"accessibility settings", [](Engine& e) { e.openAccessibilitySettings(); }, {{"mosaro_open_ax_settings", {}}}},
      {"request capture", [](Engine& e) { e.requestScreenCapture(); }, {{"mosaro_request_screen_capture", {}}}},
      {"capture settings", [](Engine& e) { e.openScreenCaptureSettings(); },
       {{"mosaro_open_screen_capture_settings", {}}}},
      {"quit before start", [](Engine& e) { e.quit(); }, {{"mosaro_quit", {}}}},
  };
  for (const CallRow& row : rows) {
    SCOPED_TRACE(row.name);
    row.act(*engine);
    // Taking the calls also empties the record, so a row is compared with its own calls only.
    EXPECT_EQ(host.takeCalls(), row.expected);
  }
}

TEST_F(EngineCallsTest, QueriesWithPlainAnswersPassTheirArgumentsAndGiveTheHostsAnswer) {
  // The display number 4000000000 does not fit a signed 32-bit integer and must arrive unchanged;
  // the modifiers 0x900 arrive as 2304.
  const struct {
    const char* function;
    std::function<bool(Engine&)> ask;
    std::vector<std::string> args;
  } rows[] = {
      {"mosaro_ax_trusted", [](Engine& e) { return e.trusted(true); }, {"true"}},
      {"mosaro_screen_capture_allowed", [](Engine& e) { return e.screenCaptureAllowed(); }, {}},
      {"mosaro_launch_at_login", [](Engine& e) { return e.launchAtLogin(); }, {}},
      {"mosaro_system_tiling", [](Engine& e) { return e.systemTiling(); }, {}},
      {"mosaro_is_main_thread", [](Engine& e) { return e.isMainThread(); }, {}},
      {"mosaro_set_launch_at_login", [](Engine& e) { return e.setLaunchAtLogin(true); }, {"true"}},
      {"mosaro_set_display_mode", [](Engine& e) { return e.setDisplayMode(4'000'000'000, 7); }, {"4000000000", "7"}},
      {"mosaro_toggle_builtin", [](Engine& e) { return e.toggleBuiltinDisplay(); }, {}},
      {"mosaro_register_hotkey", [](Engine& e) { return e.registerHotkey(100, 18, 0x900); }, {"100", "18", "2304"}},
      {"mosaro_press_menu_item", [](Engine& e) { return e.pressMenuItem(42, "View/Zoom"); }, {"42", "View/Zoom"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.function);
    // Both answers are tried, since a method that ignored the host and returned a constant would
    // pass with one of them.
    host.answerRaw(row.function, 1);
    EXPECT_TRUE(row.ask(*engine));
    host.answerRaw(row.function, 0);
    EXPECT_FALSE(row.ask(*engine));
    const HostCall expected{row.function, row.args};
    // The same call is expected twice, once for each answer: the engine has to ask again and may
    // not keep the first result.
    EXPECT_EQ(host.takeCalls(), (std::vector<HostCall>{expected, expected}));
  }
  // The idle time is a real number and not a yes or no, so the fake host holds it in a field of
  // its own.
  host.idleSeconds = 12.5;
  EXPECT_EQ(engine->idleSeconds(), 12.5);
}

TEST_F(EngineCallsTest, CommandsSendTheirJsonInItsFixedForm) {
  // Made outside the table because its row refers to it. Buttons and closable are left at their
  // defaults and must still be written, and the timeout of 8 is written as 8.0.
  Toast toast;
  toast.id = "arranged";
  toast.text = "Windows arranged";
  toast.timeout = 8;
  // The JSON is compared as text, so the order of the fields and the form of the numbers matter
  // too: in a move, pid and window number are integers and the four frame values have decimals.
  // For moves, "settle" and "animate" are written even at their defaults, while "arrange" and
  // "release" appear only when they are set.
  const CallRow rows[] = {
      {"one move with the defaults", [](Engine& e) { e.applyMoves({{kMail, kLeft}}); },
       {{"mosaro_apply_moves", {R"({"moves":[[10,101,0.0,25.0,720.0,875.0]],"settle":[],"animate":true})"}}}},
      {"moves with every option",
       [](Engine& e) {
         MoveOptions options;
         options.animate = false;
         options.settle = {kNotes};
         // The first list becomes "order", made of window numbers, and the second becomes
         // "outlines", made of frames.
         options.arrange = ArrangeHint{{202, 101}, {kLeft}};
         options.release = std::vector<Bounds>{kRight};
         e.applyMoves({{kMail, kLeft}, {kNotes, kRight}}, options);
       },
       {{"mosaro_apply_moves",
         {R"({"moves":[[10,101,0.0,25.0,720.0,875.0],[11,202,720.0,25.0,720.0,875.0]],"settle":[[11,202]],)"
          R"("animate":false,"arrange":{"order":[202,101],"outlines":[[0.0,25.0,720.0,875.0]]},)"
          R"("release":[[720.0,25.0,720.0,875.0]]})"}}}},
      {"settling windows without moves",
       [](Engine& e) {
         MoveOptions options;
         // A window to settle is reason enough to send the command, even though the list of moves
         // is empty.
         options.settle = {kMail};
         e.applyMoves({}, options);
       },
       {{"mosaro_apply_moves", {R"({"moves":[],"settle":[[10,101]],"animate":true})"}}}},
      {"nothing to move sends nothing even with outlines",
       [](Engine& e) {
         MoveOptions options;
         // Outlines to arrange or release do not count as work by themselves: without moves or
         // windows to settle, the command is dropped and the expected list is empty.
         options.arrange = ArrangeHint{{101}, {kLeft}};
         options.release = std::vector<Bounds>{kRight};
         e.applyMoves({}, options);
       },
       {}},
      {"preview of zones only", [](Engine& e) { e.setPreview({kLeft}); },
       {{"mosaro_set_preview", {R"({"zones":[{"x":0.0,"y":25.0,"w":720.0,"h":875.0}]})"}}}},
      {"preview with hot zone, label and area",
       [](Engine& e) { e.setPreview({}, PreviewOptions{kRight, "Right", Bounds(800, 400, 200, 40)}); },
       {{"mosaro_set_preview",
         {R"({"zones":[],"hot":{"x":720.0,"y":25.0,"w":720.0,"h":875.0},"label":"Right",)"
          R"("area":{"x":800.0,"y":400.0,"w":200.0,"h":40.0}})"}}}},
      {"clearing an overlay group", [](Engine& e) { e.setOverlays("space-4", {}); },
       {{"mosaro_set_overlays", {"space-4", "[]"}}}},
      {"one overlay",
       [](Engine& e) {
         // The overlay's windows are not set, yet the expected text contains them as an empty
         // list.
         DesktopOverlay knob;
         knob.id = "k1";
         knob.kind = "knob";
         knob.frame = Bounds(710, 440, 20, 20);
         e.setOverlays("space-4", {knob});
       },
       {{"mosaro_set_overlays",
         {"space-4", R"([{"id":"k1","kind":"knob","frame":{"x":710.0,"y":440.0,"w":20.0,"h":20.0},"windows":[]}])"}}}},
      {"glide preparation", [](Engine& e) { e.prepareGlide({kMail, kNotes}); },
       {{"mosaro_prepare_glide", {"[101,202]"}}}},
      {"live frames", [](Engine& e) { e.setLiveFrames({{kNotes, kRight}}); },
       {{"mosaro_live_frames", {"[[11,202,720.0,25.0,720.0,875.0]]"}}}},
      {"no rings", [](Engine& e) { e.highlightWindows({}); }, {{"mosaro_highlight_windows", {"[]"}}}},
      {"one ring", [](Engine& e) { e.highlightWindows({Bounds(1, 2, 3, 4)}); },
       {{"mosaro_highlight_windows", {R"([{"x":1.0,"y":2.0,"w":3.0,"h":4.0}])"}}}},
      {"toolbar controls", [](Engine& e) { e.setToolbarControls({Bounds(10, 8, 120, 28)}); },
       {{"mosaro_set_toolbar_controls", {R"([{"x":10.0,"y":8.0,"w":120.0,"h":28.0}])"}}}},
      {"laptop-off monitors", [](Engine& e) { e.setLaptopOffDisplays({"A-1", "B-2"}); },
       {{"mosaro_set_laptop_off_displays", {R"(["A-1","B-2"])"}}}},
      {"tray menu as given",
       [](Engine& e) {
         // The engine passes the menu on without changing it, so the text sent must equal the text
         // parsed here, with its fields in the same order.
         e.setTrayMenu(json::Json::parse(R"([{"title":"Editor","id":"editor","mods":["cmd"]},{"separator":true}])"));
       },
       {{"mosaro_set_tray_menu", {R"([{"title":"Editor","id":"editor","mods":["cmd"]},{"separator":true}])"}}}},
      {"hint as given", [](Engine& e) { e.showHint(json::Json::parse(R"({"id":"drag","text":"Hold ⌥","counter":2})")); },
       {{"mosaro_show_hint", {R"({"id":"drag","text":"Hold ⌥","counter":2})"}}}},
      {"toast", [&toast](Engine& e) { e.showToast(toast); },
       {{"mosaro_show_toast",
         {R"({"id":"arranged","text":"Windows arranged","buttons":[],"closable":true,"timeout":8.0})"}}}},
      {"language with texts outside ASCII",
       [](Engine& e) { e.setLanguage(OrderedMap<std::string>{{"quit", "Выйти"}, {"close", "Закрыть"}}, "ru"); },
       {{"mosaro_set_language", {R"({"texts":{"quit":"Выйти","close":"Закрыть"},"apple":"ru"})"}}}},
      {"language following the system", [](Engine& e) { e.setLanguage({}, std::nullopt); },
       {{"mosaro_set_language", {R"({"texts":{},"apple":null})"}}}},
  };
  for (const CallRow& row : rows) {
    SCOPED_TRACE(row.name);
    // The comparison below follows at once, so the call must have reached the host by the time the
    // method returns; the loop is not run in between.
    row.act(*engine);
    EXPECT_EQ(host.takeCalls(), row.expected);
  }
}

TEST_F(EngineCallsTest, ANumberThatCannotBeWrittenStopsTheCommandBeforeTheHostSeesIt) {
  // JSON has no form for NaN or infinity, so such a frame is refused instead of being sent as
  // something else.
  EXPECT_THROW(engine->applyMoves({{kMail, Bounds(0, 0, NAN, 400)}}), json::EncodeError);
  EXPECT_THROW(engine->highlightWindows({Bounds(INFINITY, 0, 1, 1)}), json::EncodeError);
  // Here the outer shape is wrong: a tray menu has to be a list and a hint has to be a record, and
  // each is given the other.
  EXPECT_THROW(engine->setTrayMenu(json::Json::object()), json::EncodeError);
  EXPECT_THROW(engine->showHint(json::Json::array()), json::EncodeError);
  // Encoding comes before the call, so after four failures the host has seen nothing, not even
  // part of a command.
  EXPECT_TRUE(host.calls().empty());
}

}  // namespace
}  // namespace mosaro::testing
