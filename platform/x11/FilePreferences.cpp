/*
 * Keeps preferences on disk as JSON and holds no values in memory. A read parses the domain's file
 * and converts the one member asked for; a change parses it, edits that member and writes the
 * whole object back through a temporary file and a rename. The mutex is held from the read to the
 * rename, so threads sharing one object cannot undo each other's changes.
 */
#include "platform/x11/FilePreferences.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace mosaro::platform::x11 {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

Json readObject(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Json::object();
  std::ostringstream text;
  text << in.rdbuf();
  // With exceptions turned off, bad JSON gives a discarded value, which is not an object, so it
  // ends as an empty object just like a missing file.
  Json parsed = Json::parse(text.str(), nullptr, false);
  return parsed.is_object() ? parsed : Json::object();
}

std::optional<PreferenceValue> fromJson(const Json& v) {
  if (v.is_boolean()) return PreferenceValue{v.get<bool>()};
  if (v.is_number_integer()) return PreferenceValue{v.get<std::int64_t>()};
  if (v.is_number_float()) return PreferenceValue{v.get<double>()};
  if (v.is_string()) return PreferenceValue{v.get<std::string>()};
  if (v.is_array()) {
    std::vector<std::string> list;
    for (const auto& item : v) {
      // One item that is not a string rejects the whole array, while an empty array is a valid
      // empty list.
      if (!item.is_string()) return std::nullopt;
      list.push_back(item.get<std::string>());
    }
    return PreferenceValue{std::move(list)};
  }
  return std::nullopt;
}

Json toJson(const PreferenceValue& value) {
  return std::visit(
      [](const auto& v) -> Json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, double>) {
          // JSON has no NaN or infinity. Null is stored instead, and fromJson reads that back as
          // no value.
          return std::isfinite(v) ? Json(v) : Json(nullptr);
        } else {
          return Json(v);
        }
      },
      value);
}

// Replaces the file in one step, so that a reader never sees half of it.
void writeObject(const std::string& folder, const std::string& file, const Json& object) {
  std::error_code error;
  fs::create_directories(folder, error);
  // The process id keeps two processes from writing the same temporary file. It lies beside the
  // target because a rename cannot cross file systems.
  const std::string temporary = file + ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    // Invalid UTF-8 in a string is written as the replacement character; the default handler would
    // throw.
    out << object.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
    if (!out) {
      out.close();
      fs::remove(temporary, error);
      return;
    }
  }
  fs::rename(temporary, file, error);
  if (error) fs::remove(temporary, error);
}

}  // namespace

FilePreferences::FilePreferences(std::string folder) : folder_(std::move(folder)) {}

std::string FilePreferences::defaultFolder() {
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/Library/Application Support/Mosaro/Preferences";
}

std::string FilePreferences::fileOf(const std::string& domain) const {
  std::string name = domain.empty() ? std::string("_") : domain;
  for (char& c : name) {
    // The cast matters: isalnum is undefined for negative values, which bytes above 127 can be. A
    // domain "a/b" gives "a_b.json".
    const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
    if (!plain) c = '_';
  }
  if (name == "." || name == "..") name = "_";
  return (fs::path(folder_) / (name + ".json")).string();
}

std::optional<PreferenceValue> FilePreferences::value(const std::string& domain, const std::string& key) {
  std::lock_guard lock(mutex_);
  const Json object = readObject(fileOf(domain));
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return fromJson(*it);
}

void FilePreferences::setValue(const std::string& domain, const std::string& key, const PreferenceValue& value) {
  std::lock_guard lock(mutex_);
  const std::string file = fileOf(domain);
  Json object = readObject(file);
  object[key] = toJson(value);
  writeObject(folder_, file, object);
}

void FilePreferences::removeValue(const std::string& domain, const std::string& key) {
  std::lock_guard lock(mutex_);
  const std::string file = fileOf(domain);
  Json object = readObject(file);
  // An absent key ends here, so removing it neither creates nor rewrites the file.
  if (!object.contains(key)) return;
  object.erase(key);
  writeObject(folder_, file, object);
}

}  // namespace mosaro::platform::x11
