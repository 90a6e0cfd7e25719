#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/HotkeyGroup.h"

namespace mosaro {

// The user's hot key overrides, in the order they were first set: no entry keeps a group's defaults, an
// entry of nothing switches the group off, an entry of a hot key overrides the group.
class HotkeyOverrides {
 public:
  using Entry = std::pair<HotkeyGroup, std::optional<Hotkey>>;

  HotkeyOverrides() = default;
  HotkeyOverrides(std::initializer_list<Entry> entries);

  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  bool contains(HotkeyGroup group) const { return find(group) != nullptr; }
  // The entry of `group`, or null when it has none.
  const std::optional<Hotkey>* find(HotkeyGroup group) const;
  // Replaces an existing entry in its place, else appends.
  void set(HotkeyGroup group, std::optional<Hotkey> hotkey);
  // Puts the group back to its defaults; true when it had an entry.
  bool erase(HotkeyGroup group);

  bool operator==(const HotkeyOverrides&) const = default;

 private:
  std::vector<Entry> entries_;
};

// The hot keys in force: every group's defaults with the overrides applied. Built once, never changed.
class HotkeyMap {
 public:
  explicit HotkeyMap(const HotkeyOverrides& overrides = {});

  // The bindings of a group; empty when it is switched off.
  const std::vector<HotkeyBinding>& of(HotkeyGroup group) const;
  // Every binding, group after group in enumeration order: what is registered with the host.
  std::vector<HotkeyBinding> all() const;
  // The hot key of the first binding with `id`.
  std::optional<Hotkey> byId(int id) const;
  std::optional<Hotkey> builtinDisplay() const { return byId(kBuiltinDisplayHotkeyId); }
  std::optional<Hotkey> autoArrange() const { return byId(kSmartPresetHotkeyId); }

  // The key caps the settings page draws for a group: for the presets the modifier glyphs and "1…9",
  // otherwise one cap of the glyphs followed by every key's name, separated by spaces ("Ctrl+Alt+← →").
  std::vector<std::string> caps(HotkeyGroup group) const;
  // The first other group that already uses one of `hotkeys`.
  std::optional<HotkeyGroup> takenBy(HotkeyGroup group, const std::vector<Hotkey>& hotkeys) const;

 private:
  std::array<std::vector<HotkeyBinding>, kHotkeyGroups.size()> groups_;
};

}  // namespace mosaro
