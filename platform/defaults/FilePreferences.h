#pragma once

#include "platform/Preferences.h"
#include "platform/defaults/UserDefaults.h"

namespace mosaro::platform {

// The platform's user defaults over the shared domain files, so that other programs of ours (the
// watchdog among them) read and change the same values. A stored value of a type that PreferenceValue
// cannot hold (an object, a list of numbers) reads as absent. Changes throw defaults::DefaultsError
// when they cannot be stored. Any thread.
class FilePreferences final : public Preferences {
 public:
  explicit FilePreferences(defaults::UserDefaults defaults);

  const defaults::UserDefaults& defaults() const { return defaults_; }

  std::optional<PreferenceValue> value(const std::string& domain, const std::string& key) override;
  void setValue(const std::string& domain, const std::string& key, const PreferenceValue& value) override;
  void removeValue(const std::string& domain, const std::string& key) override;

 private:
  defaults::UserDefaults defaults_;
};

}  // namespace mosaro::platform
