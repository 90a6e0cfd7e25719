/*
 * Gathers facts about screens and applications from the platform layer and turns them into plain
 * records, whose toJson members give the form the library reads. Screen frames are flipped on the
 * way from the system's bottom-left coordinates to top-left ones. The list of installed
 * applications joins three sources, drops repeated identifiers and ends in sortByName. Icons go
 * the other way, from an identifier to a path and from there to PNG bytes.
 */
#include "Engine/SystemInfo.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "Engine/MosaroEngine.h"
#include "platform/Platform.h"

namespace mosaro::host {
namespace {

// Applications looked up by identifier wherever they are installed.
constexpr const char* kKnownApplications[] = {"com.apple.dt.Devices", "com.apple.iphonesimulator"};

std::string withoutAppSuffix(std::string name) {
  static constexpr std::string_view suffix = ".app";
  for (std::size_t at = name.find(suffix); at != std::string::npos; at = name.find(suffix, at)) {
    name.erase(at, suffix.size());
  }
  return name;
}

}  // namespace

JsonValue ScreenRecord::toJson() const {
  JsonValue out = JsonValue::object();
  out["id"] = id;
  out["uuid"] = platformText(uuid);
  out["name"] = platformText(name);
  out["builtin"] = builtin;
  out["main"] = main;
  // JSON has no notation for NaN or infinity, so a scale that is not finite is sent as 1.
  out["scale"] = std::isfinite(scale) ? scale : 1.0;
  out["frame"] = rectJSON(frame);
  out["visible"] = rectJSON(visible);
  return out;
}

JsonValue RunningAppRecord::toJson() const {
  JsonValue out = JsonValue::object();
  out["pid"] = pid;
  out["bundle"] = platformText(bundle);
  out["name"] = platformText(name);
  out["path"] = platformText(path);
  return out;
}

JsonValue InstalledAppRecord::toJson() const {
  JsonValue out = JsonValue::object();
  out["bundle"] = platformText(bundle);
  out["name"] = platformText(name);
  out["path"] = platformText(path);
  return out;
}

std::vector<ScreenRecord> SystemInfo::screens() {
  const std::vector<platform::Screen> screens = engine_.platform().screens().screens();
  // The flip needs one height for all screens, the main screen's. With a main screen 900 high, a
  // visible frame at y 70 and 805 high gets its top at 900 - 70 - 805 = 25.
  const double height = platform::mainScreenHeight(screens);
  std::vector<ScreenRecord> out;
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const platform::Screen& s = screens[i];
    ScreenRecord r;
    r.id = s.displayId;
    r.uuid = s.uuid.value_or(std::to_string(s.displayId));
    r.name = s.name;
    r.builtin = s.builtin;
    r.main = i == 0;
    r.scale = s.backingScale;
    r.frame = platform::toTopLeft(s.frame, height);
    r.visible = platform::toTopLeft(s.visibleFrame, height);
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<RunningAppRecord> SystemInfo::runningApps() {
  std::vector<RunningAppRecord> out;
  // An application without an identifier, name or path stays in the list with empty text in that
  // place.
  for (const auto& [pid, app] : engine_.regularApps()) {
    out.push_back({pid, app.bundleIdentifier.value_or(""), app.localizedName.value_or(""),
                   app.bundlePath.value_or("")});
  }
  return out;
}

std::vector<InstalledAppRecord> SystemInfo::installedApps() {
  platform::Workspace& workspace = engine_.platform().workspace();
  std::vector<std::string> locations;
  for (const std::string& folder : workspace.applicationFolders()) {
    for (std::string& path : workspace.applicationsIn(folder)) locations.push_back(std::move(path));
  }
  for (const char* identifier : kKnownApplications) {
    if (auto path = workspace.urlForApplication(identifier)) locations.push_back(std::move(*path));
  }
  for (const auto& [pid, app] : engine_.regularApps()) {
    if (app.bundlePath) locations.push_back(*app.bundlePath);
  }

  // The first path with an identifier wins, so the order in which `locations` was filled matters:
  // an application in an application folder that also runs from a second copy is listed with the
  // folder's path.
  std::set<std::string> taken;
  std::vector<InstalledAppRecord> out;
  for (const std::string& path : locations) {
    const auto bundle = workspace.applicationBundle(path);
    // Without an identifier there is nothing to tell repeats by or to ask for an icon with, so
    // such bundles are left out.
    if (!bundle || !bundle->identifier || bundle->identifier->empty()) continue;
    if (!taken.insert(*bundle->identifier).second) continue;
    out.push_back({*bundle->identifier, withoutAppSuffix(bundle->displayName), path});
  }
  sortByName(out);
  return out;
}

std::optional<std::vector<std::uint8_t>> SystemInfo::iconPNG(const std::string& bundle, int size) {
  if (size < kSmallestIcon || size > kLargestIcon) return std::nullopt;
  platform::Workspace& workspace = engine_.platform().workspace();
  const auto path = workspace.urlForApplication(bundle);
  if (!path) return std::nullopt;
  auto png = workspace.iconPNG(*path, size);
  // Empty image data counts as no icon, so a caller that gets a value has at least one byte to
  // copy.
  if (!png || png->empty()) return std::nullopt;
  return png;
}

void sortByName(std::vector<InstalledAppRecord>& apps) {
  QCollator collator{QLocale()};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::vector<std::pair<QString, InstalledAppRecord>> keyed;
  keyed.reserve(apps.size());
  // Each name is converted once here instead of at every comparison. std::move is only a cast, so
  // the key is still made from an intact name before the pair takes the record over.
  for (InstalledAppRecord& app : apps) keyed.emplace_back(QString::fromStdString(app.name), std::move(app));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [&](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; });
  apps.clear();
  for (auto& [name, app] : keyed) apps.push_back(std::move(app));
}

}  // namespace mosaro::host
