#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "platform/MainLoop.h"
#include "platform/SystemHotkeys.h"

namespace mosaro::platform::sim {

// A hot key registry with combinations other programs hold, and keys the test presses. Presses reach
// the listeners through the main loop. Main thread.
class SimHotkeys final : public SystemHotkeys {
 public:
  explicit SimHotkeys(MainLoop& loop) : loop_(loop) {}
  ~SimHotkeys() override;

  bool registerHotkey(std::uint32_t id, std::uint16_t keyCode, std::uint32_t modifiers) override;
  void unregisterHotkey(std::uint32_t id) override;
  Subscription listen(std::function<void(const HotkeyEvent&)> handler) override;

  // Another program holds the combination from now on.
  void takeByOtherProgram(std::uint16_t keyCode, std::uint32_t modifiers);
  // The user presses or lets go of the combination.
  void press(std::uint16_t keyCode, std::uint32_t modifiers);
  void release(std::uint16_t keyCode, std::uint32_t modifiers);
  // The keyboard map changed: a key whose combination another program holds now is lost, and one lost
  // earlier whose combination is free again comes back. Told through the main loop.
  void keyboardChanged();
  // The combination goes back to nobody.
  void freeByOtherProgram(std::uint16_t keyCode, std::uint32_t modifiers);
  std::size_t registered() const { return keys_.size(); }

 private:
  using Combination = std::pair<std::uint16_t, std::uint32_t>;

  MainLoop& loop_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::map<std::uint32_t, Combination> keys_;
  std::set<Combination> taken_;
  std::set<Combination> down_;
  std::set<std::uint32_t> lost_;
  std::map<std::uint64_t, std::function<void(const HotkeyEvent&)>> listeners_;
  std::uint64_t nextListener_ = 1;
};

}  // namespace mosaro::platform::sim
