/*
 * Resolves an icon name and a pixel size to a file path. A search walks the theme and its
 * ancestors breadth first, asking each for the best folder by size, and then tries the pixmap
 * folders. It does all this once for PNG and XPM and only then again for SVG. Theme descriptions
 * are parsed on first use and cached under the mutex, so theme changes on disk are not seen by an
 * object that has already loaded that theme.
 */
#include "platform/x11/IconTheme.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "common/FileRead.h"
#include "platform/x11/DesktopEntries.h"

namespace mosaro::platform::x11 {

namespace {

namespace fs = std::filesystem;

std::string trim(std::string_view s) {
  // "\r" counts as blank so that files with CRLF line ends parse the same.
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(" \t\r") - b + 1));
}

std::vector<std::string> splitList(std::string_view v) {
  std::vector<std::string> out;
  while (!v.empty()) {
    const auto comma = v.find(',');
    if (auto item = trim(v.substr(0, comma)); !item.empty()) out.push_back(item);
    if (comma == std::string_view::npos) break;
    v.remove_prefix(comma + 1);
  }
  return out;
}

int toInt(const std::string& v, int fallback) {
  int out = fallback;
  // Only the leading digits have to be a number: "48px" gives 48. Text without them, or a number
  // too large for int, gives the fallback.
  if (std::from_chars(v.data(), v.data() + v.size(), out).ec != std::errc()) return fallback;
  return out;
}

// Groups of an ini file: group name to key-value pairs.
std::map<std::string, std::map<std::string, std::string>> readIni(const fs::path& file) {
  std::map<std::string, std::map<std::string, std::string>> groups;
  std::istringstream in(files::readFile(file.string(), files::limit::desktopEntry).bytes);
  std::string line, group;
  while (std::getline(in, line)) {
    const std::string t = trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    if (t[0] == '[' && t.back() == ']') {
      group = t.substr(1, t.size() - 2);
      continue;
    }
    const auto eq = t.find('=');
    // The line splits at its first "=", so a value may contain more of them. A repeated key keeps
    // its last value, and keys before any group header go under the empty group name.
    if (eq != std::string::npos) groups[group][trim(std::string_view(t).substr(0, eq))] = trim(std::string_view(t).substr(eq + 1));
  }
  return groups;
}

bool isFile(const fs::path& p) {
  std::error_code error;
  return fs::is_regular_file(p, error);
}

}  // namespace

// `wanted` is in real pixels, so the folder's sizes are multiplied by its scale: a Fixed folder of
// size 24 at scale 2 matches 48. A Threshold folder of size 48 with threshold 2 at scale 1 matches
// 46 to 50.
bool IconTheme::Directory::matches(int wanted) const {
  switch (type) {
    case Type::Fixed: return size * scale == wanted;
    case Type::Scalable: return minSize * scale <= wanted && wanted <= maxSize * scale;
    case Type::Threshold: return (size - threshold) * scale <= wanted && wanted <= (size + threshold) * scale;
  }
  return false;
}

// How many pixels `wanted` lies outside the range that matches() accepts. For 48 wanted, a
// Threshold folder of size 32 with threshold 2 is 48 - 34 = 14 away, a Fixed one of size 32 is 16
// away.
int IconTheme::Directory::distance(int wanted) const {
  switch (type) {
    case Type::Fixed: return std::abs(size * scale - wanted);
    case Type::Scalable:
      if (wanted < minSize * scale) return minSize * scale - wanted;
      if (wanted > maxSize * scale) return wanted - maxSize * scale;
      return 0;
    case Type::Threshold:
      if (wanted < (size - threshold) * scale) return (size - threshold) * scale - wanted;
      if (wanted > (size + threshold) * scale) return wanted - (size + threshold) * scale;
      return 0;
  }
  return INT_MAX;
}

IconTheme::IconTheme(std::vector<std::string> iconDirs, std::vector<std::string> pixmapDirs, std::string theme)
    : iconDirs_(std::move(iconDirs)), pixmapDirs_(std::move(pixmapDirs)), theme_(std::move(theme)) {}

std::unique_ptr<IconTheme> IconTheme::forUser() {
  std::vector<std::string> iconDirs;
  const char* home = std::getenv("HOME");
  if (home && *home) iconDirs.push_back(std::string(home) + "/.icons");
  std::vector<std::string> pixmaps;
  for (const auto& dir : xdgDataDirs()) {
    iconDirs.push_back(dir + "/icons");
    pixmaps.push_back(dir + "/pixmaps");
  }
  std::string theme = "hicolor";
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask. Without HOME as well, no settings
  // are read and the theme stays hicolor.
  const std::string config = configHome && *configHome == '/' ? configHome : (home ? std::string(home) + "/.config" : "");
  if (!config.empty()) {
    auto settings = readIni(config + "/gtk-3.0/settings.ini");
    if (auto name = settings["Settings"]["gtk-icon-theme-name"]; !name.empty()) theme = name;
  }
  return std::make_unique<IconTheme>(std::move(iconDirs), std::move(pixmaps), theme);
}

// Loads a theme once and caches it, with null for a name that no icon folder has, so that misses
// are not looked up on disk again. The caller must hold mutex_, as findNamed does. The returned
// pointer stays good for the life of this object, since cached themes are never erased or
// replaced.
const IconTheme::Theme* IconTheme::theme(const std::string& name) const {
  if (auto it = themes_.find(name); it != themes_.end()) return it->second.get();
  auto t = std::make_unique<Theme>();
  bool described = false;
  for (const auto& dir : iconDirs_) {
    const fs::path root = fs::path(dir) / name;
    std::error_code error;
    if (!fs::is_directory(root, error)) continue;
    t->roots.push_back(root.string());
    // Only the first index.theme found describes the theme, but later folders of the same name
    // still count as roots, so icons added there are found too.
    if (described || !isFile(root / "index.theme")) continue;
    described = true;
    auto ini = readIni(root / "index.theme");
    const auto& head = ini["Icon Theme"];
    if (auto it = head.find("Inherits"); it != head.end()) t->inherits = splitList(it->second);
    std::vector<std::string> names;
    for (const char* key : {"Directories", "ScaledDirectories"}) {
      if (auto it = head.find(key); it != head.end())
        for (auto& d : splitList(it->second)) names.push_back(d);
    }
    for (const auto& d : names) {
      const auto& g = ini[d];
      auto get = [&](const char* key) { auto it = g.find(key); return it == g.end() ? std::string() : it->second; };
      Directory directory;
      directory.name = d;
      directory.size = toInt(get("Size"), 0);
      // A listed folder without a positive Size cannot be ranked and is left out.
      if (directory.size <= 0) continue;
      directory.scale = std::max(1, toInt(get("Scale"), 1));
      // Without MinSize and MaxSize a Scalable folder accepts just its own size.
      directory.minSize = toInt(get("MinSize"), directory.size);
      directory.maxSize = toInt(get("MaxSize"), directory.size);
      directory.threshold = toInt(get("Threshold"), 2);
      const std::string type = get("Type");
      // A missing or unknown Type is treated as Threshold.
      directory.type = type == "Fixed" ? Directory::Type::Fixed
                       : type == "Scalable" ? Directory::Type::Scalable
                                            : Directory::Type::Threshold;
      t->directories.push_back(directory);
    }
  }
  if (t->roots.empty()) t.reset();
  const Theme* out = t.get();
  themes_.emplace(name, std::move(t));
  return out;
}

std::optional<std::string> IconTheme::lookup(const Theme& t, std::string_view icon, int size,
                                             const std::vector<std::string_view>& extensions) const {
  // First pass: the first folder that accepts the size and has the file wins, in the order the
  // theme lists its folders. Within a folder the more important root comes before the preferred
  // extension.
  for (const auto& d : t.directories) {
    if (!d.matches(size)) continue;
    for (const auto& root : t.roots)
      for (auto ext : extensions) {
        const fs::path file = fs::path(root) / d.name / (std::string(icon) + std::string(ext));
        if (isFile(file)) return file.string();
      }
  }
  // Second pass: no accepting folder had the icon, so the nearest size that has it is taken.
  std::optional<std::string> best;
  int bestDistance = INT_MAX;
  for (const auto& d : t.directories) {
    const int distance = d.distance(size);
    // A tie keeps the earlier folder: for 48 wanted, Fixed folders of 32 and 64 are both 16 away
    // and the one listed first wins.
    if (distance >= bestDistance) continue;
    for (const auto& root : t.roots)
      for (auto ext : extensions) {
        const fs::path file = fs::path(root) / d.name / (std::string(icon) + std::string(ext));
        // After a hit the two distances are equal, so the remaining roots and extensions of this
        // folder are not checked on disk.
        if (distance < bestDistance && isFile(file)) {
          best = file.string();
          bestDistance = distance;
        }
      }
  }
  return best;
}

std::optional<std::string> IconTheme::pixmap(std::string_view icon, int size,
                                             const std::vector<std::string_view>& extensions) const {
  for (const auto& dir : pixmapDirs_)
    for (auto ext : extensions) {
      const fs::path file = fs::path(dir) / (std::string(icon) + std::string(ext));
      if (isFile(file)) return file.string();
    }
  // Some packages put sized variants only: "name_32x32.xpm".
  std::optional<std::string> best;
  int bestDistance = INT_MAX;
  const std::string prefix = std::string(icon) + "_";
  for (const auto& dir : pixmapDirs_) {
    std::error_code error;
    // With the error_code overloads a missing or unreadable folder ends the loop instead of
    // throwing.
    for (auto it = fs::directory_iterator(dir, error); !error && it != fs::directory_iterator(); it.increment(error)) {
      const std::string file = it->path().filename().string();
      if (!file.starts_with(prefix)) continue;
      const std::string ext = it->path().extension().string();
      if (std::find(extensions.begin(), extensions.end(), ext) == extensions.end()) continue;
      // The prefix ends in "_" and the accepted extensions contain none, so the extension starts
      // after the prefix and the length cannot go below zero.
      const std::string middle = file.substr(prefix.size(), file.size() - prefix.size() - ext.size());
      // "app_32x32.xpm" leaves "32x32" and gives 32; "app_icon.png" leaves "icon", which gives -1
      // and is skipped.
      const int side = toInt(middle.substr(0, middle.find('x')), -1);
      if (side <= 0) continue;
      if (std::abs(side - size) < bestDistance) {
        bestDistance = std::abs(side - size);
        best = it->path().string();
      }
    }
  }
  return best;
}

std::optional<std::string> IconTheme::find(std::string_view icon, int size) const {
  if (icon.empty()) return std::nullopt;
  if (icon[0] == '/') return isFile(fs::path(icon)) ? std::optional<std::string>(icon) : std::nullopt;
  if (auto found = findNamed(icon, size)) return found;
  // Many desktop entries name their icon with its file's suffix ("Icon=app.png"), as other desktops
  // accept; the theme knows it without one.
  for (std::string_view suffix : {".png", ".xpm", ".svg"}) {
    // The length check keeps a bare ".png" from turning into an empty name.
    if (icon.size() > suffix.size() && icon.ends_with(suffix)) {
      return findNamed(icon.substr(0, icon.size() - suffix.size()), size);
    }
  }
  return std::nullopt;
}

std::optional<std::string> IconTheme::findNamed(std::string_view icon, int size) const {
  // The mutex is not recursive, so theme(), lookup() and pixmap() rely on this lock and must not
  // take it themselves.
  std::lock_guard lock(mutex_);
  for (const std::vector<std::string_view>& extensions :
       {std::vector<std::string_view>{".png", ".xpm"}, std::vector<std::string_view>{".svg"}}) {
    std::vector<std::string> queue{theme_};
    std::set<std::string> seen;
    // Goes by index because the queue grows inside the loop, which would invalidate iterators.
    for (std::size_t i = 0; i < queue.size(); ++i) {
      // Themes may inherit each other or share a parent; each is searched once per round, which
      // also ends cycles.
      if (!seen.insert(queue[i]).second) continue;
      if (const Theme* t = theme(queue[i])) {
        if (auto found = lookup(*t, icon, size, extensions)) return found;
        for (const auto& parent : t->inherits) queue.push_back(parent);
      }
      // For a theme that inherits nothing, the queue becomes that theme and then hicolor.
      if (i + 1 == queue.size() && !seen.contains("hicolor")) queue.push_back("hicolor");
    }
    if (auto found = pixmap(icon, size, extensions)) return found;
  }
  return std::nullopt;
}

}  // namespace mosaro::platform::x11
