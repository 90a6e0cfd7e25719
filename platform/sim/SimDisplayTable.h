#pragma once

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Displays.h"
#include "platform/defaults/UserDefaults.h"

// The simulated displays, without Qt: the program on the simulation and its watchdog can share one
// table through a file.
namespace mosaro::platform::sim {

// One display attached to (or known to) the simulated machine.
struct SimDisplay {
  std::uint32_t id = 0;  // 0: the next free number
  std::optional<std::string> uuid;
  std::string connector = "DP-1";
  bool builtin = false;
  bool connected = true;
  bool lit = true;
  bool asleep = false;
  std::uint32_t vendor = 0;
  std::uint32_t model = 0;
  std::vector<DisplayMode> modes;
  std::int32_t currentMode = 0;  // a mode's id; 0: none
  std::optional<DisplayAttributes> attributes;

  bool online() const { return connected && lit; }
  const DisplayMode* mode(std::int32_t modeId) const;
  bool operator==(const SimDisplay&) const = default;
};

// Failures the test scripts.
struct SimDisplayScript {
  bool canSwitch = true;        // false: the system has no way to switch displays on and off
  bool refuseBegin = false;     // every configuration is refused before it begins
  int refuseRequests = 0;       // the next this many on/off or mode requests are refused...
  std::int32_t refusalCode = 1001;  // ...with this code
  std::int32_t completeCode = 0;    // what completing a configuration answers; not 0: nothing applied
  bool operator==(const SimDisplayScript&) const = default;
};

struct SimDisplayState {
  std::vector<SimDisplay> displays;
  SimDisplayScript script;
  bool operator==(const SimDisplayState&) const = default;
};

nlohmann::ordered_json toJson(const SimDisplayState& state);
// Lenient: members that are missing or of another type keep their defaults.
SimDisplayState simDisplayStateFromJson(const nlohmann::ordered_json& json);

// The table, kept in memory or in a JSON file that is read at every call and changed under a lock, so
// that several programs see each other's changes at once.
class SimDisplayTable {
 public:
  SimDisplayTable() = default;
  // A table in `path`, a file whose name ends in ".json"; nothing, with `error` set, for another name.
  // A missing or unreadable file reads as an empty table.
  static std::unique_ptr<SimDisplayTable> inFile(const std::string& path, std::string& error);

  // The file, when the table is kept in one.
  const std::optional<std::string>& path() const { return path_; }
  SimDisplayState read() const;
  // Changes the table in one step and answers the new state. Ids of 0 get the next free number. A
  // file that cannot be written leaves the table as it was and throws defaults::DefaultsError.
  SimDisplayState change(const std::function<void(SimDisplayState&)>& edit);

  // Configurations begun and not yet completed or cancelled, in this process.
  int openConfigurations() const { return open_; }

 private:
  friend class SimDisplayConfiguration;
  std::optional<std::string> path_;
  std::optional<defaults::UserDefaults> file_;
  std::string domain_;
  mutable std::mutex mutex_;
  SimDisplayState memory_;
  std::atomic<int> open_{0};
};

// The displays contract over a table alone: online displays are the rows connected and lit. `changed`
// runs after every configuration that changed the table. Notices are what announce() is given.
class SimTableDisplays final : public Displays {
 public:
  explicit SimTableDisplays(SimDisplayTable& table, std::function<void()> changed = {});
  ~SimTableDisplays() override;

  bool canSwitchDisplays() override;
  std::vector<OnlineDisplay> onlineDisplays() override;
  std::optional<std::vector<DisplayMode>> modes(std::uint32_t display) override;
  std::optional<std::vector<Framebuffer>> framebuffers() override;
  std::unique_ptr<DisplayConfiguration> beginConfiguration() override;
  Subscription onReconfigured(std::function<void(const DisplayChange&)> handler) override;

  // Tells the handlers registered now. Call on the main thread.
  void announce(const std::vector<DisplayChange>& changes);

 private:
  SimDisplayTable& table_;
  std::function<void()> changed_;
  DisplayChangeHandlers handlers_;
};

// The online displays of a table, in its order.
std::vector<OnlineDisplay> onlineDisplaysOf(const SimDisplayState& state);

}  // namespace mosaro::platform::sim
