#pragma once

#include <chrono>

namespace mosaro::host {

// Whether the X server of the widget toolkit's connection answers a round trip within `limit`: false for
// a server that is stopped or hung (or a connection that has failed), true off X11. The round trip runs on
// a thread of its own, which stays blocked behind a server that never answers. Main thread.
bool toolkitServerAnswers(std::chrono::milliseconds limit);

}  // namespace mosaro::host
