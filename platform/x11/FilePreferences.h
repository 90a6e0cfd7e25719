#pragma once

#include <mutex>
#include <string>

#include "platform/Preferences.h"

namespace mosaro::platform::x11 {

// User defaults as one JSON file per domain ("<folder>/<domain>.json", an object of key to value), so
// that other programs of ours, the watchdog among them, read and write the same values. Every read
// looks at the file again; every write replaces it whole. Any thread.
class FilePreferences final : public Preferences {
 public:
  explicit FilePreferences(std::string folder);
  // "Library/Application Support/Mosaro/Preferences" in the home folder.
  static std::string defaultFolder();

  std::optional<PreferenceValue> value(const std::string& domain, const std::string& key) override;
  void setValue(const std::string& domain, const std::string& key, const PreferenceValue& value) override;
  void removeValue(const std::string& domain, const std::string& key) override;

  // The file of a domain; characters that could leave the folder become "_".
  std::string fileOf(const std::string& domain) const;

 private:
  std::string folder_;
  std::mutex mutex_;
};

}  // namespace mosaro::platform::x11
