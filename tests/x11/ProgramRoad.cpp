/*
 * Puts the program under test on a desktop it can arrange, plays the user's pointer and keyboard,
 * and reads the outcome back from files, the log and the X server. writeConfig() asks shown() for
 * the monitor and desktop, so the engine must already answer when it is called. Windows come from
 * watched(), whose events wake eventually(); beginDrag() then needs one that holds the focus and a
 * button already pressed. File waits go through untilWritten(), and stop() reads the log last,
 * after the program has ended.
 */
#include "ProgramRoad.h"

#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Engine/MosaroInterface.h"
#include "platform/x11/WindowFacts.h"

namespace mosaro::platform::x11 {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Takes over a string from the engine's C interface: the parsed value holds its own copy, so the
// text goes back through mosaro_free. A null pointer becomes JSON null.
json take(char* text) {
  if (!text) return nullptr;
  json parsed = json::parse(text);
  mosaro_free(text);
  return parsed;
}

}  // namespace

void ProgramRoad::SetUp() {
  EngineOnX11::SetUp();
  // Frame windows are children of the root: their moves wake eventually().
  x->selectEvents(
      x->root(), XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
}

void ProgramRoad::TearDown() {
  // The releases need the connection, so they go out before the base class takes its turn, and are
  // skipped when there is none.
  if (x) {
    fakeButton(false);
    fakeButton(false, 3);
    fakeKey(XK_Alt_L, false);
  }
  EngineOnX11::TearDown();
}

// Takes the first screen listed, then the desktop that is both current and on that screen, as
// another monitor can have a current desktop too. With no match `desktop` stays empty, which
// writeConfig() checks.
ProgramRoad::Shown ProgramRoad::shown() {
  Shown out;
  // Copied by value: [0] refers into the temporary array, which is gone after this statement.
  const json screen = take(mosaro_screens())[0];
  out.uuid = screen["uuid"];
  for (const json& d : take(mosaro_desktops())) {
    if (d["current"] == true && d["display"] == out.uuid) out.desktop = d["key"];
  }
  const json& v = screen["visible"];
  // The numbers are read as doubles and cut to whole pixels.
  out.visible =
      Box{int(v["x"].get<double>()), int(v["y"].get<double>()), int(v["w"].get<double>()), int(v["h"].get<double>())};
  return out;
}

json ProgramRoad::zone(const std::string& id, const std::string& app) {
  return {{"type", "zone"}, {"id", id}, {"weight", 1.0}, {"apps", json::array({app})}};
}

// The id serves as the name too. The gap has to stay kGap, because column() computes the expected
// places with it.
json ProgramRoad::preset(const std::string& id, const json& root) {
  return {{"id", id}, {"name", id}, {"gap", double(kGap)}, {"collapseEmpty", false}, {"root", root}};
}

// `presets` must hold at least one entry, since at(0) throws on an empty array. A failed ASSERT
// leaves only this method, so a caller goes on without a config unless it checks.
void ProgramRoad::writeConfig(const std::string& home, const json& presets) {
  const Shown where = shown();
  ASSERT_FALSE(where.desktop.empty()) << "no current desktop of the monitor";
  json config = {{"layouts", presets}};
  // The desktop's key and the monitor's uuid are joined by "@": key K on monitor U is bound under
  // "K@U".
  config["desktopSets"][where.desktop + "@" + where.uuid] = {
      {"set", presets.at(0)["id"]}, {"display", where.uuid}, {"index", 1}};
  std::filesystem::create_directories(dataFolder(home));
  // The stream is a temporary, so the file is flushed and closed when the statement ends.
  std::ofstream(dataFolder(home) + "/config.json") << config.dump(2);
  // Past the onboarding: its dialog would take the focus and cover the windows.
  std::ofstream(dataFolder(home) + "/account.json") << R"({"onboarding":"done"})";
}

std::string ProgramRoad::dataFolder(const std::string& home) { return home + "/Library/Application Support/Mosaro"; }

json ProgramRoad::readJson(const std::string& path) {
  std::ifstream in(path);
  if (!in) return nullptr;
  // With exceptions off, half-written text gives a discarded value instead of a throw, so a
  // waiting check can call this at any moment and try again.
  const json parsed = json::parse(in, nullptr, false);
  return parsed.is_discarded() ? json() : parsed;
}

// A missing file reads as empty text, so a search in it simply finds nothing.
std::string ProgramRoad::fileText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The folder must exist, as inotify watches the directory itself; files deeper down do not wake
// it. The result is that of the last check, so a condition that comes true just at the deadline
// still counts.
bool ProgramRoad::untilWritten(const std::string& folder, const std::function<bool()>& done,
                               std::chrono::milliseconds timeout) {
  const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd < 0 || inotify_add_watch(fd, folder.c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE) < 0) {
    if (fd >= 0) ::close(fd);
    ADD_FAILURE() << "cannot watch " << folder;
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The first check comes after the watch is set: a write between the two is either seen here or
  // queued as an event. The other way round it could be missed and the wait run to its end.
  bool held = done();
  while (!held) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd wake{fd, POLLIN, 0};
    if (::poll(&wake, 1, static_cast<int>(left.count())) > 0) {
      char buffer[4096];
      // What the events say does not matter, so they are all drained and a burst of writes costs
      // one check. The descriptor does not block, so read() fails once the queue is empty and ends
      // the loop.
      while (::read(fd, buffer, sizeof buffer) > 0) {
      }
    }
    held = done();
  }
  ::close(fd);
  return held;
}

// Reads the whole log again at each check, so text logged before the call counts as well.
bool ProgramRoad::untilLogged(const std::string& home, const std::string& text, std::chrono::milliseconds timeout) {
  const std::string folder = dataFolder(home);
  return untilWritten(
      folder, [&] { return fileText(folder + "/native.log").find(text) != std::string::npos; }, timeout);
}

xcb_window_t ProgramRoad::watched(testing::Process& client, const std::string& options) {
  const xcb_window_t window = makeWindow(client, options);
  x->selectEvents(window,
                  XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_FOCUS_CHANGE);
  return window;
}

Box ProgramRoad::frameOf(xcb_window_t w) {
  return readWindowFacts(*x, std::vector<xcb_window_t>{w}, Geometry)[0].frame();
}

// Whole-number division drops the remainder. In a 1920x1080 area at 0,0 with a gap of 8, two
// columns get (1904 - 8) / 2 = 948 pixels each and the second starts at x = 964. Three get 629
// instead of 629.33, which is why comparisons go through within1(). `count` must not be 0.
Box ProgramRoad::column(const Box& area, int count, int index) {
  const int inner = area.w - 2 * kGap;
  const int width = (inner - (count - 1) * kGap) / count;
  return Box{area.x + kGap + index * (width + kGap), area.y + kGap, width, area.h - 2 * kGap};
}

bool ProgramRoad::within1(const Box& a, const Box& b) {
  return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 && std::abs(a.w - b.w) <= 1 && std::abs(a.h - b.h) <= 1;
}

void ProgramRoad::pointAt(int px, int py) {
  fakeMotion(px, py);
  ASSERT_TRUE(x->syncWithWindowManager(bound)) << "the window manager took the pointer's move";
}

// Asks the server anew at each call; a request without a reply counts as not focused.
bool ProgramRoad::focused(xcb_window_t w) {
  auto* reply = xcb_get_input_focus_reply(x->raw(), xcb_get_input_focus(x->raw()), nullptr);
  const bool answer = reply && reply->focus == w;
  std::free(reply);
  return answer;
}

void ProgramRoad::focus(xcb_window_t w) {
  // Source 2: a pager's request, which openbox grants without a time check.
  x->sendToRoot(w, x->atom(Atom::_NET_ACTIVE_WINDOW), {2, XCB_CURRENT_TIME, 0, 0, 0});
  x->flush();
  ASSERT_TRUE(eventually([&] { return focused(w); })) << "the window has the focus";
}

void ProgramRoad::beginDrag(xcb_window_t w, int& px, int& py, int dx, int dy) {
  // The drag shows as the focus leaving the window for the grab, so the window must hold it: a press on
  // its border focuses it, once the window manager has taken the press.
  ASSERT_TRUE(eventually([&] { return focused(w); })) << "the window has the focus before the drag; " << pointerReport(w);
  // Watches before the pointer moves, so that the focus leaving for the grab cannot slip by. The
  // mode tells a grab from an ordinary change of focus, which would otherwise pass for the start
  // of a drag.
  auto grabbed = x->watch([w](const xcb_generic_event_t& e) {
    if (eventType(e) != XCB_FOCUS_OUT) return false;
    const auto& f = reinterpret_cast<const xcb_focus_out_event_t&>(e);
    return f.event == w && f.mode == XCB_NOTIFY_MODE_GRAB;
  });
  fakeMotion(px += dx, py += dy);
  // openbox now and then lets the first motion after a press go by without beginning the drag (also with
  // no program of ours running: 5 of 30 presses with xdotool); the button is still down for it, and the
  // next motion begins the drag. So the pointer moves on by a pixel while no grab shows.
  const auto deadline = std::chrono::steady_clock::now() + bound;
  bool began = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    // Each round waits a second at most, and no longer than the time left, before the pointer is
    // nudged again.
    if ((began = grabbed->wait(std::min<std::chrono::milliseconds>(left, std::chrono::seconds(1))))) break;
    // One pixel in the direction of the drag: dx = -40, dy = 0 steps by (-1, 0). If both are 0 the
    // pointer stays where it is.
    fakeMotion(px += (dx > 0) - (dx < 0), py += (dy > 0) - (dy < 0));
  }
  ASSERT_TRUE(began) << "the window manager began its drag; " << pointerReport(w);
}

// A reply that does not come is null and its part is left out, so the report can be made in
// whatever state the server is. gtest evaluates a streamed message only on failure, so these
// requests cost a passing test nothing.
std::string ProgramRoad::pointerReport(xcb_window_t w) {
  auto* q = xcb_query_pointer_reply(x->raw(), xcb_query_pointer(x->raw(), x->root()), nullptr);
  std::string out = "no pointer";
  if (q) {
    // The button bits of the mask begin at bit 8: button 1 alone shows as 1, button 3 alone as 4.
    out = "pointer at " + std::to_string(q->root_x) + "," + std::to_string(q->root_y) + " over " +
          std::to_string(q->child) + " (buttons " + std::to_string(q->mask >> 8) + "), window " + std::to_string(w) +
          " at " + describe(frameOf(w));
  }
  std::free(q);
  auto* f = xcb_get_input_focus_reply(x->raw(), xcb_get_input_focus(x->raw()), nullptr);
  if (f) {
    out += ", focus on " + std::to_string(f->focus);
    // Whose window it is: its class names say which program holds it.
    auto* c = xcb_get_property_reply(x->raw(), xcb_get_property(x->raw(), 0, f->focus, XCB_ATOM_WM_CLASS,
                                                                 XCB_ATOM_STRING, 0, 64), nullptr);
    if (c && xcb_get_property_value_length(c) > 0) {
      std::string names(static_cast<const char*>(xcb_get_property_value(c)), xcb_get_property_value_length(c));
      // WM_CLASS is two strings, each ended by a null byte; spaces make them readable in one line.
      std::replace(names.begin(), names.end(), '\0', ' ');
      out += " (" + names + ")";
    }
    std::free(c);
    // Which of its windows: what it is called, its kind, whether it takes the focus, where it stands.
    if (f->focus != XCB_NONE && f->focus != XCB_INPUT_FOCUS_POINTER_ROOT) {
      const auto facts = readWindowFacts(*x, std::vector<xcb_window_t>{f->focus}, AllFacts)[0];
      out += " titled \"" + facts.title + "\", " + (facts.mapped ? "mapped" : "unmapped") + " at " +
             describe(facts.frame()) + ", types";
      for (const Atom type : facts.types) {
        auto* n = xcb_get_atom_name_reply(x->raw(), xcb_get_atom_name(x->raw(), x->atom(type)), nullptr);
        if (n) out += " " + std::string(xcb_get_atom_name_name(n), xcb_get_atom_name_name_length(n));
        std::free(n);
      }
      if (facts.hints) out += ", size hints read";
      // Which process: a program of another test, started late onto a display number used again, shows
      // here by its home.
      if (facts.pid > 0) {
        const std::string proc = "/proc/" + std::to_string(facts.pid);
        std::ifstream environ(proc + "/environ"), cmdline(proc + "/cmdline");
        std::string home = "gone", entry, command;
        // The entries of /proc's environ and cmdline end in null bytes, not newlines. `home` stays
        // "gone" when the process has ended or has no HOME.
        while (std::getline(environ, entry, '\0'))
          if (entry.rfind("HOME=", 0) == 0) home = entry.substr(5);
        std::getline(cmdline, command, '\0');
        out += ", process " + std::to_string(facts.pid) + " (" + command + ", HOME " + home + ")";
      }
      auto* h = xcb_get_property_reply(x->raw(), xcb_get_property(x->raw(), 0, f->focus, XCB_ATOM_WM_HINTS,
                                                                  XCB_ATOM_WM_HINTS, 0, 9), nullptr);
      // Eight bytes are the two 32-bit words read below, the flags and the input field.
      if (h && xcb_get_property_value_length(h) >= 8) {
        const auto* words = static_cast<const std::uint32_t*>(xcb_get_property_value(h));
        out += ", WM_HINTS flags " + std::to_string(words[0]) + " input " + std::to_string(words[1]);
      }
      std::free(h);
      auto* t = xcb_query_tree_reply(x->raw(), xcb_query_tree(x->raw(), f->focus), nullptr);
      if (t) out += ", parent " + std::to_string(t->parent) + (t->parent == x->root() ? " (the root)" : "");
      std::free(t);
    }
  }
  std::free(f);
  // Tries to take the keyboard itself to learn whether another client holds it: status 0 means it
  // was free, 1 that it is grabbed already.
  auto* g = xcb_grab_keyboard_reply(x->raw(), xcb_grab_keyboard(x->raw(), 0, x->root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
  if (g) out += ", keyboard grab status " + std::to_string(g->status);
  // A grab that succeeded is given back, else this connection would keep receiving the keys meant
  // for the windows.
  if (g && g->status == XCB_GRAB_STATUS_SUCCESS) xcb_ungrab_keyboard(x->raw(), XCB_CURRENT_TIME);
  std::free(g);
  return out;
}

void ProgramRoad::run(std::vector<std::string> argv, bool check) {
  // Kept before argv is changed and moved away: the tool and its first argument name the failure.
  const std::string command = argv.front() + (argv.size() > 1 ? " " + argv[1] : std::string());
  argv.front() = testing::findProgram(argv.front());
  const auto status = server().start(std::move(argv))->wait(bound);
  if (check) {
    EXPECT_EQ(status, 0) << command;
  }
}

void ProgramRoad::stop(mosaro::testing::ChildProcess& program, const std::string& home) {
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait(30s), 0) << program.errorOutput();
  // Read after the program has ended, so errors logged during its shutdown are found too.
  const std::string log = fileText(dataFolder(home) + "/native.log");
  EXPECT_EQ(log.find("app error"), std::string::npos) << log;
}

}  // namespace mosaro::platform::x11
