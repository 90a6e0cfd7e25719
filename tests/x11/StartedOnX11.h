#pragma once

#include <xcb/xcb.h>

#include <string>
#include <vector>

#include "EngineOnX11.h"

namespace mosaro::platform::x11 {

// The engine started on the X11 backend, as the program starts it, with the library's event callback
// recording what it raises.
class StartedOnX11 : public EngineOnX11 {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The events delivered since the last call, parsed, in order.
  std::vector<nlohmann::json> takeEvents();
  // Pumps until an event of `type` has been delivered; answers the events seen, that one included.
  std::vector<nlohmann::json> eventsUntil(const std::string& type, std::chrono::milliseconds timeout = bound);
  static std::vector<std::string> typesOf(const std::vector<nlohmann::json>& events);

  // The lines of the host's log, each without its time stamp.
  std::vector<std::string> logLines();

 private:
  static void record(char* text);
  std::vector<nlohmann::json> seen_;
};

}  // namespace mosaro::platform::x11
