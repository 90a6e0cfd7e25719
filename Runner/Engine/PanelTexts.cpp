/*
 * Looks panel texts up in a replaceable source and falls back to the built-in ones. The source
 * sits in one slot behind a mutex, and setSource() changes it for later lookups.
 */
#include "Engine/PanelTexts.h"

#include <mutex>

namespace mosaro::host::PanelTexts {
namespace {

struct Slot {
  std::mutex mutex;
  std::function<std::string(std::string_view)> source;
};

Slot& slot() {
  static Slot* s = new Slot;  // panels may be built while the process ends
  return *s;
}

// An unknown key gives an empty string.
std::string builtIn(std::string_view key) { return key == "close" ? "Закрыть" : ""; }

}  // namespace

std::string text(std::string_view key) {
  std::function<std::string(std::string_view)> source;
  {
    // Only the copy is made under the lock; the source runs after it is released, so it may call
    // back into this code without a deadlock.
    std::lock_guard lock(slot().mutex);
    source = slot().source;
  }
  std::string found = source ? source(key) : std::string();
  return found.empty() ? builtIn(key) : found;
}

void setSource(std::function<std::string(std::string_view)> source) {
  std::lock_guard lock(slot().mutex);
  slot().source = std::move(source);
}

}  // namespace mosaro::host::PanelTexts
