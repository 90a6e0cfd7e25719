/*
 * Holds one process-wide appearance and, when a set changes it, calls the subscribed handlers in
 * order of subscription.
 */
#include "Overlays/Appearance.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace mosaro::host {
namespace {

struct State {
  Appearance current = Appearance::light;
  std::uint64_t next = 1;
  std::map<std::uint64_t, std::shared_ptr<std::function<void()>>> handlers;
};

State& state() {
  static State* s = new State;  // panels may still unsubscribe during exit
  return *s;
}

}  // namespace

Appearance HostAppearance::current() { return state().current; }

void HostAppearance::set(Appearance appearance) {
  State& s = state();
  if (s.current == appearance) return;
  // Stored before the calls, so handlers reading current() get the new value.
  s.current = appearance;
  // Shared copies let a handler unsubscribe even itself while it runs; one removed midway is still
  // called this round.
  std::vector<std::shared_ptr<std::function<void()>>> handlers;
  for (const auto& [id, h] : s.handlers) handlers.push_back(h);
  for (const auto& h : handlers) (*h)();
}

platform::Subscription HostAppearance::onChange(std::function<void()> handler) {
  State& s = state();
  // Ids are not reused, so ending an old subscription cannot erase a newer handler.
  const std::uint64_t id = s.next++;
  s.handlers[id] = std::make_shared<std::function<void()>>(std::move(handler));
  return platform::Subscription([id] { state().handlers.erase(id); });
}

}  // namespace mosaro::host
