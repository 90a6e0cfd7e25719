#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mosaro::platform {

// One desktop. Members the system does not give are absent.
struct SpaceRecord {
  std::optional<std::string> uuid;
  std::optional<std::int64_t> managedSpaceId;
  std::optional<std::int64_t> id64;
  std::optional<std::int64_t> type;  // 0 for an ordinary desktop, else a full-screen application's
};

struct DisplaySpaces {
  std::optional<std::string> displayIdentifier;
  std::optional<SpaceRecord> currentSpace;
  std::vector<SpaceRecord> spaces;
};

// Desktops of every display and the desktops of windows. A capability: backends without desktops give
// none, and callers take their "unsupported" path. Any thread.
class Spaces {
 public:
  virtual ~Spaces() = default;
  // Displays in the system's order; nothing when the list cannot be read.
  virtual std::optional<std::vector<DisplaySpaces>> managedDisplaySpaces() = 0;
  // The space ids a window lives on; nothing when the answer cannot be read.
  virtual std::optional<std::vector<std::int64_t>> spacesForWindow(std::uint32_t wid) = 0;
  // spacesForWindow() of each of these windows, read together where the backend can.
  virtual std::vector<std::optional<std::vector<std::int64_t>>> spacesForWindows(
      const std::vector<std::uint32_t>& wids) {
    std::vector<std::optional<std::vector<std::int64_t>>> out;
    out.reserve(wids.size());
    for (std::uint32_t wid : wids) out.push_back(spacesForWindow(wid));
    return out;
  }
  // Asks to move the windows to the space; the system gives no answer.
  virtual void moveWindowsToSpace(const std::vector<std::uint32_t>& wids, std::uint64_t spaceId) = 0;
};

}  // namespace mosaro::platform
