/*
 * Translates between PreferenceValue and the JSON that UserDefaults stores, keeping no copy of its
 * own, so each read goes back to the domain file and each change goes straight to it.
 */
#include "platform/defaults/FilePreferences.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <utility>

namespace mosaro::platform {
namespace {

using defaults::Json;

std::optional<PreferenceValue> fromJson(const Json& v) {
  if (v.is_boolean()) return PreferenceValue{v.get<bool>()};
  if (v.is_number_integer()) {
    // is_number_integer() is also true for unsigned numbers; one such as 2^63 would turn negative
    // as int64, so it reads as absent.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return PreferenceValue{v.get<std::int64_t>()};
  }
  if (v.is_number_float()) return PreferenceValue{v.get<double>()};
  if (v.is_string()) return PreferenceValue{v.get<std::string>()};
  if (v.is_array()) {
    std::vector<std::string> list;
    for (const auto& item : v) {
      // One item that is not text rejects the whole list, while an empty array gives an empty
      // list.
      if (!item.is_string()) return std::nullopt;
      list.push_back(item.get<std::string>());
    }
    return PreferenceValue{std::move(list)};
  }
  return std::nullopt;
}

Json toJson(const PreferenceValue& value) {
  return std::visit([](const auto& v) { return Json(v); }, value);
}

}  // namespace

FilePreferences::FilePreferences(defaults::UserDefaults defaults) : defaults_(std::move(defaults)) {}

std::optional<PreferenceValue> FilePreferences::value(const std::string& domain, const std::string& key) {
  const auto stored = defaults_.value(domain, key);
  if (!stored) return std::nullopt;
  return fromJson(*stored);
}

void FilePreferences::setValue(const std::string& domain, const std::string& key, const PreferenceValue& value) {
  // A double that is not finite throws DefaultsError before the file is touched.
  defaults_.setValue(domain, key, toJson(value));
}

void FilePreferences::removeValue(const std::string& domain, const std::string& key) {
  // Removing an absent key leaves the domain file unwritten.
  defaults_.removeValue(domain, key);
}

}  // namespace mosaro::platform
