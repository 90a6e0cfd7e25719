#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Displays/KeepAlert.h"
#include "Engine/ShellComponents.h"
#include "common/Timer.h"
#include "platform/Platform.h"

namespace mosaro::displays {

// Turns the built-in (laptop) display off while one of the monitors the user chose is connected, and
// back on when those monitors go, when the choice changes, by hand and when the program quits. The first
// automatic switch-off asks, 1.5 s later, whether the display is to stay off; unanswered within 15 s it
// comes back on. What it did is kept in the shared user-defaults keys (DisplaySafety::Key), so that a
// later run and the watchdog can light a display left dark. Main thread only.
class DisplayManager final : public host::DisplayManager {
 public:
  enum class Policy { none = 0, builtinOffWithExternal = 1 };

  DisplayManager(platform::Platform& platform, std::unique_ptr<KeepAlert> alert);
  ~DisplayManager() override;
  DisplayManager(const DisplayManager&) = delete;
  DisplayManager& operator=(const DisplayManager&) = delete;

  // Remembers the built-in display, follows reconfigurations, sleep and wake, and lights a display
  // that an earlier run left dark when its monitor is gone. Schedules no evaluation of its own.
  void start() override;
  host::DisplayStatus status() override;
  bool toggleBuiltin() override;
  void restoreBeforeQuit() override;
  void setPolicy(int policy) override;
  void setOffFor(std::set<std::string> monitors) override;

  Policy policy() const { return policy_; }
  const std::set<std::string>& offFor() const { return offFor_; }
  bool confirming() const { return confirming_; }
  bool manualOverride() const { return manualOverride_; }

 private:
  bool setBuiltin(bool enabled, const std::optional<std::set<std::string>>& anchors);
  void scheduleEvaluate(Duration delay);
  void evaluate();
  bool switchOffAndConfirm(const std::optional<std::set<std::string>>& anchors);
  void askToKeep();
  void answered(KeepAlert::Answer answer);
  void sleepChanged(bool asleep);
  void reconfigured(const platform::DisplayChange& change);
  void rememberBuiltin();
  void logDescription();
  void changed();

  // The shared keys.
  bool flag();
  void setFlag(bool on);
  std::set<std::string> anchors();
  void setAnchors(const std::set<std::string>& anchors);
  bool confirmed();
  void setConfirmed();
  std::uint32_t builtinId();
  void store(const char* key, const platform::PreferenceValue& value);

  bool noAnchorOnline();
  bool builtinOnline();
  bool externalOnline();
  std::set<std::string> chosenOnline();
  // Whether less than the grace after a wake has passed; `left` says how much is left.
  bool inWakeGrace(Duration* left = nullptr) const;

  platform::Platform& platform_;
  platform::Displays& displays_;
  std::unique_ptr<KeepAlert> alert_;
  std::string domain_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  Policy policy_ = Policy::none;
  std::set<std::string> offFor_;
  Timer evaluateWork_;
  Timer askWork_;
  Timer alertTimeout_;
  bool confirming_ = false;
  bool alertShown_ = false;
  std::optional<std::string> lastError_;
  bool asleep_ = false;
  std::optional<MonoTime> wokeAt_;
  int offTries_ = 0;
  std::string lastLogged_;
  bool reasonLogged_ = false;  // why displays cannot be switched, when the backend says
  bool manualOverride_ = false;
  bool quitting_ = false;
  std::vector<platform::Subscription> observers_;
};

}  // namespace mosaro::displays
