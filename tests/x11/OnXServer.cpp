#include "OnXServer.h"

#include <algorithm>

#include "platform/x11/WindowFacts.h"

namespace mosaro::platform::x11 {

bool OnXServer::listed(xcb_window_t window) {
  const auto list = readWindowList(*x, Atom::_NET_CLIENT_LIST);
  return std::find(list.begin(), list.end(), window) != list.end();
}

}  // namespace mosaro::platform::x11
