#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace mosaro::platform {

using PreferenceValue = std::variant<bool, std::int64_t, double, std::string, std::vector<std::string>>;

namespace PreferenceDomain {
inline constexpr const char* global = "NSGlobalDomain";
inline constexpr const char* windowManager = "com.apple.WindowManager";
}  // namespace PreferenceDomain

// User defaults, by domain (the program's own domain is its bundle identifier) and key. Any thread.
// Reads never fail (a value that cannot be read is absent); a change that cannot be stored throws
// std::runtime_error naming the reason.
class Preferences {
 public:
  virtual ~Preferences() = default;
  virtual std::optional<PreferenceValue> value(const std::string& domain, const std::string& key) = 0;
  virtual void setValue(const std::string& domain, const std::string& key, const PreferenceValue& value) = 0;
  virtual void removeValue(const std::string& domain, const std::string& key) = 0;
};

}  // namespace mosaro::platform
