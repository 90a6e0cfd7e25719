// Application names and the interface language.
#include "controller/MosaroController.h"
#include "strings/CurrentTexts.h"
#include "strings/HostTexts.h"

namespace mosaro {
namespace {

// Names of applications that are neither running nor installed as ordinary applications.
const std::map<std::string, std::string>& fixedNames() {
  static const std::map<std::string, std::string> names = {
      {"com.apple.iphonesimulator", "Simulator"},
      {"com.apple.dt.Devices", "Device Hub"},
  };
  return names;
}

}  // namespace

// Goes from the surest name to the weakest: names already known, the fixed ones, the installed
// applications, then the identifier itself.
std::string MosaroController::appName(const std::string& bundle) {
  if (const auto found = appNames.find(bundle); found != appNames.end()) return found->second;
  if (const auto fixed = fixedNames().find(bundle); fixed != fixedNames().end()) return fixed->second;
  if (!installedApps_ && !installedAppsFailed_) {
    // Called for its side effect: it fills appNames, which is why the same lookup is repeated
    // after it.
    installedApps();
    if (const auto found = appNames.find(bundle); found != appNames.end()) return found->second;
  }
  const auto dot = bundle.rfind('.');
  // The part after the last dot: "com.example.Editor" gives "Editor"; an identifier without a dot
  // is returned whole.
  return dot == std::string::npos ? bundle : bundle.substr(dot + 1);
}

// Returns a reference to the cached list, or to a static empty one after a failure, so it never
// refers to a local.
const std::vector<AppInfo>& MosaroController::installedApps() {
  static const std::vector<AppInfo> none;
  if (installedApps_) return *installedApps_;
  if (installedAppsFailed_) return none;
  try {
    installedApps_ = engine.installedApps();
    for (const AppInfo& app : *installedApps_) {
      // Names already in appNames win over the listed ones, and the first of two entries for one
      // bundle wins.
      if (!app.bundle.empty() && !app.name.empty() && !appNames.contains(app.bundle)) appNames[app.bundle] = app.name;
    }
  } catch (const std::exception& error) {
    // Tried once per run: names then come from the identifiers.
    installedAppsFailed_ = true;
    _log(std::string("Mosaro: could not list the installed applications: ") + error.what());
    return none;
  }
  return *installedApps_;
}

std::optional<std::vector<std::uint8_t>> MosaroController::icon(const std::string& bundle) {
  if (const auto found = icons.find(bundle); found != icons.end()) return found->second;
  auto bytes = engine.appIcon(bundle);
  // Stored only once the engine has answered: if appIcon() throws, the next call asks again.
  icons[bundle] = bytes;
  return bytes;
}

Language MosaroController::_systemLanguage() { return systemLanguage(engine.systemLanguages()); }

void MosaroController::_useLanguage() {
  const Language resolved = config.language == AppLanguage::system ? _systemLanguage()
                            : config.language == AppLanguage::english ? Language::english
                                                                       : Language::russian;
  // Must come before texts() is read below, so that the table for the engine is built in the
  // resolved language.
  useLanguage(resolved);
  language.set(resolved);
  OrderedMap<std::string> table;
  for (auto& [key, text] : hostTexts(texts())) table.set(std::move(key), std::move(text));
  // Stays empty when the setting follows the system, even though the table is already resolved: a
  // Russian system gives Russian texts and no code, while an explicit choice gives "ru".
  std::optional<std::string> code;
  if (config.language == AppLanguage::english) code = "en";
  if (config.language == AppLanguage::russian) code = "ru";
  engine.setLanguage(table, code);
}

}  // namespace mosaro
