#include "platform/Displays.h"

#include <algorithm>

namespace mosaro::platform {

std::vector<DisplayChange> displayChanges(const std::vector<OnlineDisplay>& before,
                                          const std::vector<OnlineDisplay>& after) {
  const auto find = [](const std::vector<OnlineDisplay>& list, std::uint32_t id) {
    return std::find_if(list.begin(), list.end(), [id](const OnlineDisplay& d) { return d.id == id; });
  };
  std::vector<DisplayChange> out;
  for (const OnlineDisplay& gone : before) {
    if (find(after, gone.id) == after.end()) out.push_back({gone.id, false, true});
  }
  for (const OnlineDisplay& now : after) {
    const auto was = find(before, now.id);
    if (was == before.end()) {
      out.push_back({now.id, true, false});
    } else if (!(*was == now)) {
      out.push_back({now.id, false, false});
    }
  }
  return out;
}

}  // namespace mosaro::platform
