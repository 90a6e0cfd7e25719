#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mosaro::platform::x11 {

// One application's desktop entry (a .desktop file).
struct DesktopEntry {
  std::string id;    // the desktop file id without ".desktop": "org.gnome.Terminal", "debian-xterm"
  std::string path;  // the file
  std::string type;
  std::string name;  // in the user's language where the file has it
  std::string icon;
  std::string exec;
  std::string startupWMClass;
  bool noDisplay = false;
  bool hidden = false;

  // An application the user would pick from a menu.
  bool listed() const { return type == "Application" && !noDisplay && !hidden; }
};

// Reads the [Desktop Entry] group of a desktop file. `locale` is a POSIX locale name ("ru_RU.UTF-8"), or
// a list of them joined by ":" in the order of preference ("uk:ru"), whose localized keys win over the
// plain ones.
DesktopEntry parseDesktopEntry(std::string_view text, std::string_view locale);
// A desktop file read whole and parsed; a file that cannot be read, or far larger than any entry
// (over 1 MiB), is none.
std::optional<DesktopEntry> readDesktopEntryFile(const std::string& path, std::string_view locale);

// The XDG data folders, most important first: $XDG_DATA_HOME (or ~/.local/share), then $XDG_DATA_DIRS
// (or /usr/local/share:/usr/share).
std::vector<std::string> xdgDataDirs();
// The user's languages for messages: the list in LANGUAGE, else the locale of LC_ALL, LC_MESSAGES or
// LANG.
std::string messageLocale();

// Every desktop entry under the applications folders of the data folders. An id found in a more
// important folder hides the same id further down, also when it is hidden.
class DesktopEntryIndex {
 public:
  DesktopEntryIndex() = default;
  static DesktopEntryIndex scan(const std::vector<std::string>& dataDirs, std::string_view locale);

  const std::vector<DesktopEntry>& entries() const { return entries_; }
  // The entry with that id (with or without ".desktop"), compared without case when no exact one.
  const DesktopEntry* byId(std::string_view id) const;
  // The first entry whose StartupWMClass equals `wmClass`.
  const DesktopEntry* byStartupWMClass(std::string_view wmClass) const;

 private:
  std::vector<DesktopEntry> entries_;  // hidden ones left out
  std::unordered_map<std::string, std::size_t> byId_;
  std::unordered_map<std::string, std::size_t> byLowerId_;
};

}  // namespace mosaro::platform::x11
