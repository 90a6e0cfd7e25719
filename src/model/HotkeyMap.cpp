/*
 * Combines the user's overrides with the built-in hot keys. HotkeyOverrides is a small ordered
 * list with one entry per group; HotkeyMap reads it once in its constructor and copies what it
 * needs, so later changes to the overrides need a new map. The lookups, caps and conflict search
 * then work on the finished bindings, where an empty group means switched off.
 */
#include "model/HotkeyMap.h"

#include <algorithm>

#include "model/Keys.h"

namespace mosaro {

HotkeyOverrides::HotkeyOverrides(std::initializer_list<Entry> entries) {
  // Going through set keeps one entry per group: for a repeated group the last value wins, at the
  // place of the first.
  for (const Entry& entry : entries) set(entry.first, entry.second);
}

// The pointer leads into the list, so a later set or erase can invalidate it. Null means no entry,
// which differs from an entry that holds nothing.
const std::optional<Hotkey>* HotkeyOverrides::find(HotkeyGroup group) const {
  for (const Entry& entry : entries_) {
    if (entry.first == group) return &entry.second;
  }
  return nullptr;
}

void HotkeyOverrides::set(HotkeyGroup group, std::optional<Hotkey> hotkey) {
  for (Entry& entry : entries_) {
    if (entry.first == group) {
      entry.second = hotkey;
      return;
    }
  }
  entries_.emplace_back(group, hotkey);
}

bool HotkeyOverrides::erase(HotkeyGroup group) {
  return std::erase_if(entries_, [&](const Entry& entry) { return entry.first == group; }) > 0;
}

HotkeyMap::HotkeyMap(const HotkeyOverrides& overrides) {
  for (HotkeyGroup group : kHotkeyGroups) {
    std::vector<HotkeyBinding>& bindings = groups_[static_cast<std::size_t>(group)];
    // Copies the defaults, so the changes below do not touch the shared table.
    bindings = defaults(group);
    const std::optional<Hotkey>* entry = overrides.find(group);
    if (entry == nullptr) continue;
    if (!entry->has_value()) {
      bindings.clear();
    } else if (isOneKeyGroup(group)) {
      // Key and modifiers are both replaced, but the registration id stays.
      bindings.front().hotkey = **entry;
    } else {
      // Only the modifiers move: the keys of a multi-key group are fixed.
      for (HotkeyBinding& binding : bindings) binding.hotkey.mods = (*entry)->mods;
    }
  }
}

const std::vector<HotkeyBinding>& HotkeyMap::of(HotkeyGroup group) const {
  return groups_[static_cast<std::size_t>(group)];
}

std::vector<HotkeyBinding> HotkeyMap::all() const {
  std::vector<HotkeyBinding> bindings;
  for (const auto& group : groups_) bindings.insert(bindings.end(), group.begin(), group.end());
  return bindings;
}

std::optional<Hotkey> HotkeyMap::byId(int id) const {
  for (const auto& group : groups_) {
    for (const HotkeyBinding& binding : group) {
      if (binding.id == id) return binding.hotkey;
    }
  }
  return std::nullopt;
}

std::vector<std::string> HotkeyMap::caps(HotkeyGroup group) const {
  const std::vector<HotkeyBinding>& bindings = of(group);
  if (bindings.empty()) return {};
  // The first binding can speak for the whole group, because the defaults of a group share their
  // modifiers and an override sets the same ones on each binding.
  const std::string modifiers = bindings.front().hotkey.modifierLabel();
  if (group == HotkeyGroup::layouts) {
    if (modifiers.empty()) return {"1…9"};
    return {modifiers, "1…9"};
  }
  std::string cap = modifiers.empty() ? std::string() : modifiers + "+";
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    if (i > 0) cap += ' ';
    // The modifiers appear once and the keys follow: the twoThirds defaults give "Ctrl+Alt+E T".
    cap += Keys::name(bindings[i].hotkey.key);
  }
  return {cap};
}

std::optional<HotkeyGroup> HotkeyMap::takenBy(HotkeyGroup group, const std::vector<Hotkey>& hotkeys) const {
  for (HotkeyGroup other : kHotkeyGroups) {
    // A group may take its own present keys again. Groups that are switched off have no bindings
    // and cause no conflict.
    if (other == group) continue;
    for (const HotkeyBinding& binding : of(other)) {
      if (std::find(hotkeys.begin(), hotkeys.end(), binding.hotkey) != hotkeys.end()) return other;
    }
  }
  return std::nullopt;
}

}  // namespace mosaro
