#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Engine/AXWindows.h"
#include "Engine/NativeEvents.h"
#include "platform/Platform.h"

namespace mosaro::host {

// Notices windows that the user resizes by hand while holding a mouse button, and reports them once,
// 0.15 s after the release, with their final frames and whether Command was held. Main thread.
class UserEdits {
 public:
  UserEdits(platform::Platform& platform, AXWindows& windows);
  ~UserEdits();
  UserEdits(const UserEdits&) = delete;
  UserEdits& operator=(const UserEdits&) = delete;

  std::function<void(const std::vector<events::EditedWindow>& windows, bool command)> onEdit;

  // Installs the monitors of the mouse buttons. Once; after onEdit is set.
  void start();
  // A window was resized (never called for plain moves).
  void moved(std::int32_t pid, std::uint32_t wid);
  // Whether the current press has resized this window.
  bool holds(std::int32_t pid, std::uint32_t wid) const;
  // Whether the current press began on a window of this program: what moves then (the windows that
  // follow a seam dragged in the editor) is the program's doing, never the user's hand. Asked only once
  // something moves during the press, so that a plain click costs no look at the window list.
  bool pressOnOwnWindow();
  // This program took the current press for itself (a handle of its own was pressed): until the
  // release, nothing that moves is the user's hand, even once the window pressed is gone.
  void pressTakenByProgram();

 private:
  void pressed(const platform::InputEvent& event);
  // Command counts as held at the release when the release event says so.
  void released(const platform::InputEvent& event);
  std::string bundleOf(std::int32_t pid);
  static std::string key(std::int32_t pid, std::uint32_t wid);

  platform::Platform& platform_;
  AXWindows& windows_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::map<std::string, std::pair<std::int32_t, std::uint32_t>> touched_;
  bool command_ = false;
  bool pressOpen_ = false;  // a press heard whose release was not heard yet
  std::optional<platform::Point> pressAt_;  // where that press began, top-left coordinates
  std::optional<bool> ownPress_;             // pressOnOwnWindow() once asked
  bool takenByProgram_ = false;              // pressTakenByProgram() since the last release
  std::vector<platform::Subscription> monitors_;
};

}  // namespace mosaro::host
