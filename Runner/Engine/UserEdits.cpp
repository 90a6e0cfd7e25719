#include "Engine/UserEdits.h"

#include "Engine/HostJson.h"

namespace mosaro::host {
namespace {

using namespace std::chrono_literals;
using platform::InputEventType;

constexpr Duration kReportDelay = 150ms;

}  // namespace

UserEdits::UserEdits(platform::Platform& platform, AXWindows& windows) : platform_(platform), windows_(windows) {}

UserEdits::~UserEdits() { *alive_ = false; }

void UserEdits::start() {
  if (!monitors_.empty()) return;
  platform::Input& input = platform_.input();
  if (auto monitor = input.addGlobalMonitor(platform::eventMask(InputEventType::leftMouseUp),
                                            [this, alive = std::weak_ptr<bool>(alive_)](const platform::InputEvent&) {
                                              if (alive.lock()) released();
                                            })) {
    monitors_.push_back(std::move(*monitor));
  }
  if (auto monitor = input.addGlobalMonitor(platform::eventMask(InputEventType::leftMouseDown),
                                            [this, alive = std::weak_ptr<bool>(alive_)](const platform::InputEvent&) {
                                              if (alive.lock()) pressed();
                                            })) {
    monitors_.push_back(std::move(*monitor));
  }
}

void UserEdits::moved(std::int32_t pid, std::uint32_t wid) {
  platform::Input& input = platform_.input();
  if ((input.pressedMouseButtons() & 1) == 0) return;
  touched_[std::to_string(pid) + ":" + std::to_string(wid)] = {pid, wid};
  if (input.modifierFlags() & platform::ModifierFlag::command) command_ = true;
}

void UserEdits::pressed() {
  // Resizes of a press whose release was never seen are not reported with the next one.
  touched_.clear();
  command_ = false;
}

void UserEdits::released() {
  if (touched_.empty()) return;
  std::vector<std::pair<std::int32_t, std::uint32_t>> list;
  for (const auto& [key, window] : touched_) list.push_back(window);
  const bool command = command_ || (platform_.input().modifierFlags() & platform::ModifierFlag::command) != 0;
  touched_.clear();
  command_ = false;
  platform_.mainLoop().after(kReportDelay, [this, alive = std::weak_ptr<bool>(alive_), list, command] {
    if (!alive.lock()) return;
    std::vector<events::EditedWindow> entries;
    for (const auto& [pid, wid] : list) {
      const auto element = windows_.window(pid, wid);
      if (!element) continue;
      const auto frame = windows_.frame(*element);
      if (!frame) continue;
      const auto app = platform_.workspace().runningApplication(pid);
      std::string bundle = app && app->bundleIdentifier ? platformText(*app->bundleIdentifier) : std::string();
      entries.push_back({pid, wid, std::move(bundle), *frame});
    }
    if (!entries.empty() && onEdit) onEdit(entries, command);
  });
}

}  // namespace mosaro::host
