#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mosaro::defaults {

using Json = nlohmann::ordered_json;

// A change of user defaults that could not be made; what() says what and why.
class DefaultsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// User defaults kept as one JSON object per domain, "<folder>/<domain>.json", that several programs of
// ours (the main program and its watchdog) read and change at the same time. Every read reads the file
// again under a shared lock; every change takes the exclusive lock of the domain (a lock file beside
// its file), reads the file again, changes its one key and replaces the file in one step, so changes of
// different keys by different programs are never lost. Values are any JSON value. A file that is not a
// JSON object reads as an empty domain; the next change moves it aside ("<domain>.json.broken", then
// "-2", ...) and starts a new one, and says so through the notice sink. A file that cannot be read (not
// a regular file, over 1 MiB, no permission) reads as an empty domain too but is never replaced.
// Any thread; no lock is held between calls.
class UserDefaults {
 public:
  // The folder "Library/Application Support/Mosaro/Preferences" of the user's home (HOME, else the
  // account's home). Without a home, reads answer nothing and changes fail naming the problem.
  static UserDefaults inHome();
  // The domains in `folder`, which must be an absolute path.
  explicit UserDefaults(std::string folder);

  const std::string& folder() const { return folder_; }
  bool usable() const { return problem_.empty(); }
  // Why there is no folder; empty when usable.
  const std::string& problem() const { return problem_; }
  // The file of a domain; characters that could leave the folder become "_".
  std::string fileOf(std::string_view domain) const;

  // The whole domain as an object; empty when it has no readable file.
  Json domain(std::string_view domain) const;
  // The value of `key`, of any type; nothing when absent.
  std::optional<Json> value(std::string_view domain, std::string_view key) const;

  // Typed reads: a value of another type reads as absent.
  std::optional<bool> boolValue(std::string_view domain, std::string_view key) const;
  // A JSON integer that fits 64 bits; 2.0 is a number, not an integer.
  std::optional<std::int64_t> integerValue(std::string_view domain, std::string_view key) const;
  std::optional<double> numberValue(std::string_view domain, std::string_view key) const;
  std::optional<std::string> textValue(std::string_view domain, std::string_view key) const;
  // A list whose items are all texts (or all numbers); a list holding anything else is absent.
  std::optional<std::vector<std::string>> textList(std::string_view domain, std::string_view key) const;
  std::optional<std::vector<double>> numberList(std::string_view domain, std::string_view key) const;

  // Sets `key` of `domain` to `value`, creating the folder and the file when missing. Throws
  // DefaultsError when there is no folder, the domain's file cannot be read or replaced, the lock is
  // held elsewhere for too long, the value holds a non-finite number or the domain would outgrow 1 MiB.
  void setValue(std::string_view domain, std::string_view key, const Json& value);
  // Removes `key`; nothing happens when it is absent. Throws DefaultsError as setValue() does.
  void removeValue(std::string_view domain, std::string_view key);
  // Where lines about domain files moved aside go (the program's log): one line each, any thread. None
  // until set; set it once at start.
  static void setNoticeSink(std::function<void(const std::string& line)> sink);

  // Changes several keys in one step: under the domain's exclusive lock `edit` gets the domain as stored
  // now and answers whether to store what it made of it. Throws DefaultsError as setValue() does;
  // nothing is stored when `edit` throws.
  void update(std::string_view domain, const std::function<bool(Json& object)>& edit);

 private:
  UserDefaults(std::string folder, std::string problem);

  std::string folder_;
  std::string problem_;
};

}  // namespace mosaro::defaults
