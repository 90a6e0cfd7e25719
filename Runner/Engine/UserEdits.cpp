#include "Engine/UserEdits.h"

#include "Engine/HostJson.h"
#include "Engine/NativeLog.h"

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
  // Any button: window managers resize by a border with the left one, or anywhere in the window with
  // another button and a modifier (openbox: Alt and the right button).
  const std::uint64_t ups = platform::eventMask(InputEventType::leftMouseUp) |
                            platform::eventMask(InputEventType::rightMouseUp) |
                            platform::eventMask(InputEventType::otherMouseUp);
  const std::uint64_t downs = platform::eventMask(InputEventType::leftMouseDown) |
                              platform::eventMask(InputEventType::rightMouseDown) |
                              platform::eventMask(InputEventType::otherMouseDown);
  if (auto monitor = input.addGlobalMonitor(ups,
                                            [this, alive = std::weak_ptr<bool>(alive_)](const platform::InputEvent& e) {
                                              if (alive.lock()) released(e);
                                            })) {
    monitors_.push_back(std::move(*monitor));
  }
  if (auto monitor = input.addGlobalMonitor(downs,
                                            [this, alive = std::weak_ptr<bool>(alive_)](const platform::InputEvent& e) {
                                              if (alive.lock()) pressed(e);
                                            })) {
    monitors_.push_back(std::move(*monitor));
  }
}

void UserEdits::moved(std::int32_t pid, std::uint32_t wid) {
  platform::Input& input = platform_.input();
  if (input.pressedMouseButtons() == 0 || pressOnOwnWindow()) return;
  const std::string k = key(pid, wid);
  if (!touched_.contains(k)) debugLog("hand resize: " + bundleOf(pid) + " " + std::to_string(wid));
  touched_[k] = {pid, wid};
  if (input.modifierFlags() & platform::ModifierFlag::command) command_ = true;
}

bool UserEdits::holds(std::int32_t pid, std::uint32_t wid) const { return touched_.contains(key(pid, wid)); }

std::string UserEdits::key(std::int32_t pid, std::uint32_t wid) {
  return std::to_string(pid) + ":" + std::to_string(wid);
}

std::string UserEdits::bundleOf(std::int32_t pid) {
  const auto app = platform_.workspace().runningApplication(pid);
  return app && app->bundleIdentifier ? platformText(*app->bundleIdentifier) : std::string();
}

void UserEdits::pressed(const platform::InputEvent& event) {
  // Resizes of a press whose release was never heard are not reported with this one. Resizes heard
  // before this press with the button already down are its own: a window's new frame can be read while
  // the press that began its resize still waits in the queue.
  if (pressOpen_) {
    touched_.clear();
    command_ = false;
    takenByProgram_ = false;
  }
  pressOpen_ = true;
  pressAt_ = platform::toTopLeft(event.location, platform::mainScreenHeight(platform_.screens().screens()));
  ownPress_.reset();
}

void UserEdits::pressTakenByProgram() {
  // A press already let go (heard late, behind its release) would hold the mark over the next one.
  if (platform_.input().pressedMouseButtons() != 0) takenByProgram_ = true;
}

bool UserEdits::pressOnOwnWindow() {
  // Taken whichever is heard first: the press on a handle and the monitors' press come on separate ways.
  if (takenByProgram_) return true;
  if (!pressOpen_ || !pressAt_) return false;
  if (!ownPress_) {
    const auto under = AXWindows::frontWindowAt(platform_, *pressAt_);
    ownPress_ = under && under->first == platform_.system().processId();
  }
  return *ownPress_;
}

void UserEdits::released(const platform::InputEvent& event) {
  // Resizes heard before the press with the button already down were that press's own, and so the
  // program's too when the press was on its window.
  const bool own = !touched_.empty() && pressOnOwnWindow();
  pressOpen_ = false;
  takenByProgram_ = false;
  pressAt_.reset();
  ownPress_.reset();
  if (own) {
    touched_.clear();
    command_ = false;
  }
  if (touched_.empty()) return;
  std::vector<std::pair<std::int32_t, std::uint32_t>> list;
  for (const auto& [key, window] : touched_) list.push_back(window);
  const bool command = command_ || (event.modifierFlags & platform::ModifierFlag::command) != 0;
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
      entries.push_back({pid, wid, bundleOf(pid), *frame});
    }
    if (!entries.empty() && onEdit) onEdit(entries, command);
  });
}

}  // namespace mosaro::host
