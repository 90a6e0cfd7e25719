/*
 * Turns the window server's raw records of displays, spaces and windows into named desktops, and
 * answers which windows live where. The key made by desktopKey ties it together: listing, looking
 * up, pinning and comparing with the current desktop all go through it, so a change to its form
 * changes each of them. windowsElsewhere builds on the rest: it takes the shown keys from list(),
 * filters the window list, then asks desktops() about what is left. Keys are worked out afresh
 * from the server's answer on each call.
 */
#include "Engine/Desktops.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "platform/Platform.h"

namespace mosaro::host {
namespace {

// Empty both when the platform has no desktop capability and when the server's read gives nothing;
// list() turns either case into an empty list.
std::optional<std::vector<platform::DisplaySpaces>> readDisplays(platform::Platform& platform) {
  platform::Spaces* spaces = platform.spaces();
  if (!spaces) return std::nullopt;
  return spaces->managedDisplaySpaces();
}

}  // namespace

JsonValue DesktopRecord::toJson() const {
  JsonValue out = JsonValue::object();
  out["key"] = platformText(key);
  out["display"] = platformText(display);
  out["index"] = index;
  out["fullscreen"] = fullscreen;
  out["current"] = current;
  return out;
}

JsonValue ElsewhereWindow::toJson() const {
  JsonValue out = JsonValue::object();
  out["pid"] = pid;
  out["wid"] = wid;
  out["bundle"] = platformText(bundle);
  out["frame"] = rectJSON(frame);
  out["desktop"] = platformText(desktop);
  return out;
}

std::optional<std::string> desktopKey(const platform::SpaceRecord& space) {
  // An empty UUID counts as none: a space with UUID "" and managed id 7 is named "space-7". id64
  // takes no part in the name.
  if (space.uuid && !space.uuid->empty()) return *space.uuid;
  if (space.managedSpaceId) return "space-" + std::to_string(*space.managedSpaceId);
  return std::nullopt;
}

std::string desktopLogName(const std::string& key) {
  const std::size_t slash = key.rfind('/');
  if (slash == std::string::npos) return key.substr(0, 8);
  // The last slash is the divider, and the minimum keeps a short display name from running into
  // it. "ABCDEFGHIJ/desktop-2" becomes "ABCDEFGH/desktop-2", while "HDMI-1/desktop-2" has its
  // slash at 6 and stays whole.
  return key.substr(0, std::min<std::size_t>(slash, 8)) + key.substr(slash);
}

std::vector<DesktopRecord> desktopRecords(const std::vector<platform::DisplaySpaces>& displays) {
  std::vector<DesktopRecord> out;
  for (const platform::DisplaySpaces& display : displays) {
    const std::string identifier = display.displayIdentifier.value_or("");
    // Made by the same function as the keys below, so the two can be compared; a display that
    // reports no current space gets no desktop marked current.
    const std::optional<std::string> currentKey =
        display.currentSpace ? desktopKey(*display.currentSpace) : std::nullopt;
    // Starts again for each display, so an index means something only together with its display.
    std::int64_t counter = 0;
    for (const platform::SpaceRecord& space : display.spaces) {
      const std::optional<std::string> key = desktopKey(space);
      if (!key) continue;
      DesktopRecord record;
      record.key = *key;
      record.display = identifier;
      // A space without a type counts as an ordinary desktop.
      record.fullscreen = space.type && *space.type != 0;
      // Full-screen spaces do not advance the counter: types 0, 4, 0 give the indexes 1, 0, 2.
      record.index = record.fullscreen ? 0 : ++counter;
      record.current = currentKey && *currentKey == *key;
      out.push_back(std::move(record));
    }
  }
  return out;
}

std::vector<DesktopRecord> Desktops::list() {
  const auto displays = readDisplays(platform_);
  return displays ? desktopRecords(*displays) : std::vector<DesktopRecord>{};
}

std::optional<std::map<std::uint32_t, std::set<std::string>>> Desktops::desktops(
    const std::vector<std::uint32_t>& wids) {
  platform::Spaces* spaces = platform_.spaces();
  if (!spaces) return std::nullopt;
  const auto displays = spaces->managedDisplaySpaces();
  if (!displays) return std::nullopt;
  // Both kinds of id lead to the same key, so a window's space is found whichever of the two the
  // server answers with.
  std::map<std::int64_t, std::string> keysById;
  for (const platform::DisplaySpaces& display : *displays) {
    for (const platform::SpaceRecord& space : display.spaces) {
      const auto key = desktopKey(space);
      if (!key) continue;
      if (space.managedSpaceId) keysById[*space.managedSpaceId] = *key;
      if (space.id64) keysById[*space.id64] = *key;
    }
  }
  std::map<std::uint32_t, std::set<std::string>> out;
  const auto spacesOf = spaces->spacesForWindows(wids);
  // Answers are matched to windows by position. Should the server return fewer, the remaining
  // windows are missing from the map, which differs from being there with an empty set.
  for (std::size_t i = 0; i < wids.size() && i < spacesOf.size(); ++i) {
    std::set<std::string> keys;
    // A window without an answer gets an empty set, and ids of spaces that have no key are
    // dropped.
    for (std::int64_t id : spacesOf[i].value_or(std::vector<std::int64_t>{})) {
      if (auto it = keysById.find(id); it != keysById.end()) keys.insert(it->second);
    }
    out[wids[i]] = std::move(keys);
  }
  return out;
}

bool Desktops::pin(const std::vector<std::uint32_t>& wids, const std::string& key) {
  platform::Spaces* spaces = platform_.spaces();
  if (!spaces) return false;
  const auto displays = spaces->managedDisplaySpaces();
  if (!displays) return false;
  for (const platform::DisplaySpaces& display : *displays) {
    for (const platform::SpaceRecord& space : display.spaces) {
      // A space without a key compares unequal to any text, so it can never be chosen.
      if (desktopKey(space) != key) continue;
      const std::optional<std::int64_t> id = space.managedSpaceId ? space.managedSpaceId : space.id64;
      if (!id) return false;
      spaces->moveWindowsToSpace(wids, static_cast<std::uint64_t>(*id));
      return true;
    }
  }
  return false;
}

std::vector<ElsewhereWindow> Desktops::windowsElsewhere() {
  // Collected over all displays: a desktop shown on any of them is not elsewhere.
  std::set<std::string> shown;
  for (const DesktopRecord& desktop : list()) {
    if (desktop.current) shown.insert(desktop.key);
  }
  // From here on `list` is the window list and hides the member function called just above.
  const auto list = platform_.windowServer().windowList(platform::WindowListOption::all |
                                                        platform::WindowListOption::excludeDesktopElements);
  if (!list) return {};
  const std::int32_t own = platform_.system().processId();
  // Grows in step with wids, so one index serves both. The pointers lead into `list`, which must
  // stay unchanged until the last loop ends.
  std::vector<const platform::WindowListEntry*> kept;
  std::vector<std::uint32_t> wids;
  for (const platform::WindowListEntry& entry : *list) {
    if (entry.layer != 0) continue;
    if (entry.ownerPid && *entry.ownerPid == own) continue;
    // A missing alpha keeps the window; the negated comparison also drops a NaN, as the size test
    // below does.
    if (entry.alpha && !(*entry.alpha > 0)) continue;
    // The range check makes the later cast to 32 bits lossless: 4294967295 passes, 4294967296 does
    // not.
    if (!entry.number || *entry.number < 0 || *entry.number > 0xFFFFFFFFLL) continue;
    if (!entry.bounds || !(entry.bounds->width() >= 50) || !(entry.bounds->height() >= 50)) continue;
    kept.push_back(&entry);
    wids.push_back(static_cast<std::uint32_t>(*entry.number));
  }
  const auto desktopsOf = desktops(wids);
  if (!desktopsOf) return {};
  std::map<std::int32_t, std::string> bundles;
  std::vector<ElsewhereWindow> out;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const platform::WindowListEntry& entry = *kept[i];
    const auto found = desktopsOf->find(wids[i]);
    // A window on several desktops may be visible on one of them, and one on none has no place to
    // name, so exactly one key is required.
    if (found == desktopsOf->end() || found->second.size() != 1) continue;
    const std::string& key = *found->second.begin();
    if (shown.contains(key)) continue;
    if (!entry.ownerPid || *entry.ownerPid < INT32_MIN || *entry.ownerPid > INT32_MAX) continue;
    const auto pid = static_cast<std::int32_t>(*entry.ownerPid);
    // Each application is looked up once however many windows it has; an unknown bundle is
    // remembered as empty text and not asked for again.
    auto bundle = bundles.find(pid);
    if (bundle == bundles.end()) {
      const auto app = platform_.workspace().runningApplication(pid);
      bundle = bundles.emplace(pid, app && app->bundleIdentifier ? *app->bundleIdentifier : "").first;
    }
    out.push_back({pid, wids[i], bundle->second, *entry.bounds, key});
  }
  return out;
}

}  // namespace mosaro::host
