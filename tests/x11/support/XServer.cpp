/*
 * Starts Xvfb with a temporary home folder, learns the display number it picked through a pipe,
 * and then starts a window manager on it. The constructor returns only after that manager has
 * shown over a separate xcb connection that its event loop runs, so tests need no delays of their
 * own. The display name and the folder feed the environment of programs started here, the window
 * manager included, so both must be set before the first such start. A step that fails or takes
 * too long throws.
 */
#include "XServer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace mosaro::testing {

namespace {

// The server's start and the window manager's each count this bound anew.
constexpr auto startBound = std::chrono::seconds(20);

// The number may arrive in pieces, so text is gathered up to the newline: "1" and then "2\n" give
// "12". A server that ends early closes the pipe, which stops the loop without waiting for the
// deadline.
std::string readDisplayNumber(int fd) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + startBound;
  while (text.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    // Waiting only for what is left bounds the whole read, not each piece of it.
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[32];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  if (text.find('\n') == std::string::npos) throw std::runtime_error("Xvfb did not start");
  return text.substr(0, text.find('\n'));
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
  // The 0 asks the server to create an atom that does not exist yet, so the result is valid even
  // before the window manager has used the name.
  auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : XCB_NONE;
  std::free(r);
  return a;
}

bool hasWindowManager(xcb_connection_t* c, xcb_window_t root, xcb_atom_t check) {
  auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
  // A missing property still brings a reply, only with no value, so the length is checked too: one
  // window id is 4 bytes.
  const bool yes = r && xcb_get_property_value_length(r) == 4;
  std::free(r);
  return yes;
}

}  // namespace

XServer::XServer() : XServer(Options{}) {}

XServer::XServer(Options options) {
  char folder[] = "/tmp/mosaro-x11-XXXXXX";
  if (!mkdtemp(folder)) throw std::runtime_error("no temporary folder");
  home_ = folder;

  int fds[2];
  // Close-on-exec keeps both ends out of other programs; passFd lets the server alone inherit the
  // writing end.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  Process::Options serverOptions;
  serverOptions.passFd = fds[1];
  std::vector<std::string> args{findProgram("Xvfb"), "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                std::to_string(options.width) + "x" + std::to_string(options.height) + "x24",
                                "-nolisten", "tcp", "-noreset"};
  if (options.secondWidth > 0 && options.secondHeight > 0)
    args.insert(args.end(), {"-screen", "1", std::to_string(options.secondWidth) + "x" + std::to_string(options.secondHeight) + "x24"});
  if (!options.composite) args.insert(args.end(), {"-extension", "Composite"});
  args.insert(args.end(), options.arguments.begin(), options.arguments.end());
  server_ = std::make_unique<Process>(std::move(args), serverOptions);
  // Our copy of the writing end has to go once the server has its own. While it stayed open, a
  // server that died would not end the pipe, and the read would last the full bound.
  close(fds[1]);
  try {
    std::string display(1, ':');
    display += readDisplayNumber(fds[0]);
    display_ = std::move(display);
  } catch (...) {
    // The destructor does not run when a constructor throws, and nothing else owns this
    // descriptor.
    close(fds[0]);
    throw;
  }
  close(fds[0]);
  if (!options.windowManager) return;
  const std::string manager = windowManagerName();
  if (manager == "openbox") {
    windowManager_ = start({findProgram("openbox"), "--config-file", MOSARO_OPENBOX_RC, "--sm-disable"});
    waitForWindowManager();
  } else if (manager == "fluxbox") {
    // fluxbox writes its settings back: it gets a copy, and empty keys, menu and window rules.
    const std::filesystem::path folder = home_ + "/.fluxbox";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(MOSARO_FLUXBOX_INIT, folder / "init");
    for (const char* name : {"keys", "menu", "apps"}) std::ofstream(folder / name) << "";
    windowManager_ = start({findProgram("fluxbox"), "-rc", (folder / "init").string()});
    waitForManagedWindow();
  } else if (manager == "i3") {
    windowManager_ = start({findProgram("i3"), "-c", MOSARO_I3_CONFIG});
    waitForManagedWindow();
  } else {
    throw std::runtime_error("MOSARO_TEST_WM names no window manager the tests know: " + manager);
  }
}

std::string XServer::windowManagerName() {
  const char* name = std::getenv("MOSARO_TEST_WM");
  // A variable that is set but empty counts as unset.
  return name && *name ? name : "openbox";
}

XServer::~XServer() {
  // The server first: a window manager may wait for its display before it heeds a signal (fluxbox
  // does after a test's keys), but none outlives its display.
  server_.reset();
  windowManager_.reset();
  std::error_code error;
  // Removed after both processes are stopped, as they may still write there. The error code keeps
  // a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(home_, error);
}

std::vector<std::string> XServer::env() const {
  return {"DISPLAY=" + display_, "HOME=" + home_, "XDG_CONFIG_HOME=" + home_ + "/.config",
          "XDG_DATA_HOME=" + home_ + "/.local/share", "XDG_CACHE_HOME=" + home_ + "/.cache",
          "XDG_RUNTIME_DIR=" + home_};
}

// The caller owns the program: nothing here keeps track of it, and destroying the server object
// does not stop it.
std::unique_ptr<Process> XServer::start(std::vector<std::string> argv, Process::Options options) const {
  auto entries = env();
  entries.insert(entries.end(), options.env.begin(), options.env.end());
  options.env = std::move(entries);
  return std::make_unique<Process>(std::move(argv), std::move(options));
}

// The window manager is ready once it names its check window on the root and has finished starting:
// it answers a frame-extents request for a window of ours only from its event loop, and drops the
// requests that come while it starts, so the request is repeated whenever an answer is late.
void XServer::waitForWindowManager() {
  xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
  if (xcb_connection_has_error(c)) {
    // xcb_connect returns an object even when it fails, and that has to be released as well.
    xcb_disconnect(c);
    throw std::runtime_error("cannot connect to " + display_);
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_atom_t check = internAtom(c, "_NET_SUPPORTING_WM_CHECK");
  const xcb_atom_t extents = internAtom(c, "_NET_FRAME_EXTENTS");
  const xcb_atom_t request = internAtom(c, "_NET_REQUEST_FRAME_EXTENTS");
  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  // Selected before the first look at the root's property, so that a name set just after that look
  // still brings a notification.
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  const xcb_window_t probe = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
  const auto deadline = std::chrono::steady_clock::now() + startBound;
  bool named = hasWindowManager(c, root, check), answered = false;
  auto ask = [&] {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = probe;
    m.type = request;
    // With this mask on the root the event reaches the client that manages its windows, which is
    // the window manager.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&m));
    xcb_flush(c);
  };
  if (named) ask();
  constexpr auto askAgain = std::chrono::milliseconds(100);
  for (;;) {
    // Round trips read events into xcb's queue, where poll() cannot see them: drain it first.
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
        const auto* n = reinterpret_cast<xcb_property_notify_event_t*>(e);
        if (n->window == probe && n->atom == extents) answered = true;
      }
      std::free(e);
    }
    if (answered || xcb_connection_has_error(c)) break;
    // This round trip may itself have queued events, so the loop goes back to drain them before it
    // sleeps.
    if (!named && hasWindowManager(c, root, check)) {
      named = true;
      ask();
      continue;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
    // Sleeps at most 100 ms, or less near the deadline: with 30 ms left it waits 30. A timeout
    // repeats the request, but only once the manager has named itself; before that it just leads
    // to another look.
    if (poll(&p, 1, static_cast<int>(std::min(left, askAgain).count())) == 0 && named) ask();
  }
  xcb_disconnect(c);
  if (!answered) throw std::runtime_error("openbox did not start on " + display_);
}

// For a window manager that does not answer frame-extents requests: it is ready once it lists a window
// mapped for the purpose (its event loop runs), and the tests begin once that window is gone again.
void XServer::waitForManagedWindow() {
  xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    throw std::runtime_error("cannot connect to " + display_);
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_atom_t clients = internAtom(c, "_NET_CLIENT_LIST");
  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  const xcb_window_t probe = xcb_generate_id(c);
  // Override-redirect stays unset: a window manager leaves such windows alone and would never list
  // the probe.
  xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_map_window(c, probe);
  xcb_flush(c);
  auto listed = [&] {
    // The limit counts 32-bit units, so up to 4096 window ids are read. The value's length is in
    // bytes, hence the division by 4 below.
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, root, clients, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    bool found = false;
    if (r) {
      const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(r));
      const int count = xcb_get_property_value_length(r) / 4;
      found = std::find(ids, ids + count, probe) != ids + count;
    }
    std::free(r);
    return found;
  };
  const auto deadline = std::chrono::steady_clock::now() + startBound;
  // Every change of the list comes as a property notification.
  auto waitFor = [&](bool wanted) {
    for (;;) {
      if (listed() == wanted) return true;
      // The read may have taken notifications into xcb's queue, where poll() cannot see them.
      bool queued = false;
      // Takes only what is already queued, without reading the socket. Anything found may mean a
      // change later than the list just read, so the list is read again instead of sleeping.
      while (xcb_generic_event_t* e = xcb_poll_for_queued_event(c)) {
        std::free(e);
        queued = true;
      }
      if (queued) continue;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || xcb_connection_has_error(c)) return false;
      pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
      // The result does not matter: after a timeout or an interruption the loop reads the list
      // again and checks the deadline.
      poll(&p, 1, static_cast<int>(left.count()));
      while (xcb_generic_event_t* e = xcb_poll_for_event(c)) std::free(e);
    }
  };
  const bool managed = waitFor(true);
  // Destroyed whether or not it was listed; the wait for its removal makes sense only if it was.
  xcb_destroy_window(c, probe);
  xcb_flush(c);
  const bool released = managed && waitFor(false);
  xcb_disconnect(c);
  if (!released) throw std::runtime_error(windowManagerName() + " did not start on " + display_);
}

}  // namespace mosaro::testing
