#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mosaro::platform::x11 {

// The program's XDG autostart entry: the login item of a Linux desktop.
class Autostart {
 public:
  // The entry is `<configHome>/autostart/<id>.desktop`.
  Autostart(std::string configHome, std::string id);
  // $XDG_CONFIG_HOME when it is absolute, else ~/.config of the home folder (HOME, or the account's
  // when HOME is unset or empty); empty when there is no absolute home.
  static std::string userConfigHome();

  // The entry exists and is not switched off (Hidden, X-GNOME-Autostart-enabled).
  bool enabled() const;
  // Writes the entry starting `program`, or removes it. False with `error` set when the file system
  // refuses or the program path cannot be written into an entry.
  bool setEnabled(bool on, const std::string& program, const std::string& name, std::string* error = nullptr);
  std::string path() const;

 private:
  // False without an absolute folder to keep the entry in: nothing is read or written then.
  bool placed() const;

  std::string configHome_, id_;
};

// `path` as one quoted argument of a desktop entry's Exec key, escaped for the file; nothing for a path
// holding control characters, which an entry cannot carry.
std::optional<std::string> execArgument(std::string_view path);

}  // namespace mosaro::platform::x11
