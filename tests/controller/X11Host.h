#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace mosaro::testing {

// The real host engine on the X11 backend, over a private Xvfb with openbox that it starts itself, on a
// virtual main loop that the test pumps as X events arrive; the host's log goes to `logFolder`. With
// the library's bridge in the same process, the controller runs over the real host functions. Its own
// file keeps the platform's headers apart from the library's, whose names clash.
class X11Host {
 public:
  explicit X11Host(const std::string& logFolder);
  ~X11Host();
  X11Host(const X11Host&) = delete;
  X11Host& operator=(const X11Host&) = delete;

  // A window made by a test client process of its own (options "key=value" joined by tabs, as the
  // client reads them: class, gtk, title, geometry, min, max...), once the window manager lists it.
  // Answers its window number, 0 when it did not come.
  std::uint32_t open(const std::string& options);
  // The process id of the client that made the window.
  std::int32_t pidOf(std::uint32_t wid) const;

  // Events the shell raises.
  void hotkey(std::int64_t id);
  void toast(const std::string& id, const std::string& button);
  // Any event (a JSON object), as the host's own parts raise it.
  void raise(const std::string& event);

  // Runs the host's due tasks; answers how many ran.
  std::size_t runPending();
  // Runs the host's tasks as they come until `done` holds or `timeout` of real time passed.
  bool pump(const std::function<bool()>& done, std::chrono::milliseconds timeout);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace mosaro::testing
