/*
 * Makes the program start at login by keeping a desktop entry in the user's autostart folder, and
 * reads that file back to tell whether it is on. The file is the whole state: enabled looks at it
 * anew on each call, so a change made by the desktop's own settings is seen. Reading and writing
 * both stop early when the configuration folder is not absolute.
 */
#include "platform/x11/Autostart.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/FileRead.h"
#include "common/HomeFolder.h"
#include "platform/x11/DesktopEntries.h"

namespace mosaro::platform::x11 {

namespace fs = std::filesystem;

Autostart::Autostart(std::string configHome, std::string id) : configHome_(std::move(configHome)), id_(std::move(id)) {}

std::string Autostart::userConfigHome() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config == '/') return config;
  // The home the data folder uses too: without HOME the account's, and none for a relative one, so that
  // the entry never lands under "/" or the working folder.
  const files::HomeFolder home = files::homeFolder();
  return home.usable() ? home.path + "/.config" : std::string();
}

bool Autostart::placed() const { return !configHome_.empty() && configHome_.front() == '/'; }

std::string Autostart::path() const { return (fs::path(configHome_) / "autostart" / (id_ + ".desktop")).string(); }

bool Autostart::enabled() const {
  if (!placed()) return false;
  const files::FileRead file = files::readFile(path(), files::limit::desktopEntry);
  if (!file.ok()) return false;
  // The locale does not matter, as Hidden is the one field used.
  const DesktopEntry e = parseDesktopEntry(file.bytes, "C");
  if (e.hidden) return false;
  // GNOME's own switch is kept in the same file.
  std::istringstream lines(file.bytes);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("X-GNOME-Autostart-enabled", 0) == 0 && line.find("false") != std::string::npos) return false;
  }
  return true;
}

// Escapes for two readers, the file's string syntax and then Exec's quoting. The path /opt/a$b 5%
// becomes "/opt/a\\$b 5%%", and a single backslash becomes four.
std::optional<std::string> execArgument(std::string_view path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    switch (c) {
      // Inside quotes these four take a backslash; the file's own escaping then doubles every backslash.
      case '"': quoted += "\\\\\""; break;
      case '`': quoted += "\\\\`"; break;
      case '$': quoted += "\\\\$"; break;
      case '\\': quoted += "\\\\\\\\"; break;
      case '%': quoted += "%%"; break;
      default: quoted += c;
    }
  }
  quoted += '"';
  return quoted;
}

bool Autostart::setEnabled(bool on, const std::string& program, const std::string& name, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!placed()) return fail("no home folder to keep the autostart entry in");
  const fs::path file = path();
  std::error_code ec;
  if (!on) {
    // Removing a file that is not there sets no error, so switching off twice succeeds.
    fs::remove(file, ec);
    if (ec) return fail(ec.message());
    return true;
  }
  const auto exec = execArgument(program);
  if (!exec) return fail("the program path holds control characters");
  std::string safeName;
  // A line break in the name would start a new key in the file.
  for (char c : name) safeName += (static_cast<unsigned char>(c) < 0x20) ? ' ' : c;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return fail(ec.message());
  // Written beside the target and then renamed over it, so that a failed write leaves the old
  // entry whole.
  const fs::path temporary = file.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << "[Desktop Entry]\nType=Application\nName=" << safeName << "\nExec=" << *exec
        << "\nX-GNOME-Autostart-enabled=true\n";
    // Closed before the test, so that an error in flushing the last bytes is caught too.
    out.close();
    if (!out) return fail("cannot write " + temporary.string());
  }
  fs::rename(temporary, file, ec);
  if (ec) {
    fs::remove(temporary, ec);
    return fail("cannot write " + file.string());
  }
  return true;
}

}  // namespace mosaro::platform::x11
