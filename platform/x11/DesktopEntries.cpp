/*
 * Reads desktop entry files and builds an index of them for looking up applications. The data
 * folders come in order of priority, the user's own first, and scan walks them so that the first
 * readable file of an id wins over later ones. Each file goes through parseDesktopEntry, which
 * picks the name that suits the locale best. Lookups then answer by id or by window class with
 * pointers into the index, so it must outlive what they return.
 */
#include "platform/x11/DesktopEntries.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "common/AsciiCase.h"
#include "common/FileRead.h"

namespace mosaro::platform::x11 {

namespace {

// Carriage returns go too, so files with Windows line ends parse the same.
std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return std::string(s.substr(b, e - b + 1));
}

// Undoes the file's own escaping in one pass. Four backslashes become two, and a backslash that
// ends the value stays as it is.
std::string unescape(std::string_view v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\\' || i + 1 == v.size()) {
      out += v[i];
      continue;
    }
    switch (v[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default:
        out += '\\';  // other escapes belong to the key's own syntax (Exec quoting, lists)
        out += v[i];
    }
  }
  return out;
}

// Locale suffixes in the order the desktop entry rules try them: lang_COUNTRY@MOD, lang_COUNTRY,
// lang@MOD, lang; for a list of locales, those of each in its turn.
std::vector<std::string> localeSuffixes(std::string_view locales) {
  // For example, "sr_RS.UTF-8@latin:en_US" gives sr_RS@latin, sr_RS, sr@latin, sr, en_US, en. The
  // modifier is cut off before the codeset because it comes after it.
  std::vector<std::string> out;
  while (!locales.empty()) {
    const auto colon = locales.find(':');
    std::string_view l = locales.substr(0, colon);
    locales = colon == std::string_view::npos ? std::string_view() : locales.substr(colon + 1);
    std::string modifier;
    if (auto at = l.find('@'); at != std::string_view::npos) {
      modifier = std::string(l.substr(at + 1));
      l = l.substr(0, at);
    }
    if (auto dot = l.find('.'); dot != std::string_view::npos) l = l.substr(0, dot);
    std::string lang(l), country;
    if (auto us = l.find('_'); us != std::string_view::npos) {
      lang = std::string(l.substr(0, us));
      country = std::string(l.substr(us + 1));
    }
    // C and POSIX add no suffix, which leaves the plain Name to be used.
    if (lang.empty() || lang == "C" || lang == "POSIX") continue;
    const auto add = [&](std::string suffix) {
      // A list such as "de_DE:de" would otherwise hold "de" twice.
      if (std::find(out.begin(), out.end(), suffix) == out.end()) out.push_back(std::move(suffix));
    };
    if (!country.empty() && !modifier.empty()) add(lang + "_" + country + "@" + modifier);
    if (!country.empty()) add(lang + "_" + country);
    if (!modifier.empty()) add(lang + "@" + modifier);
    add(lang);
  }
  return out;
}

// Exact match: "True" and "1" count as false.
bool isTrue(const std::string& v) { return v == "true"; }

}  // namespace

DesktopEntry parseDesktopEntry(std::string_view text, std::string_view locale) {
  const auto suffixes = localeSuffixes(locale);
  DesktopEntry e;
  // With two suffixes the rank starts at 3, a plain Name brings it to 2, and a translated name to
  // 1 or 0. The best name wins wherever it stands in the file, and among equals the first one
  // stays.
  std::size_t nameRank = suffixes.size() + 1;  // lower is better; plain Name has rank suffixes.size()
  bool inGroup = false;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    const std::string t = trim(line);
    if (t.empty() || t[0] == '#') continue;
    if (t[0] == '[') {
      if (inGroup) break;  // only the first group matters
      // Groups ahead of the wanted one are skipped until its header turns up.
      inGroup = t == "[Desktop Entry]";
      continue;
    }
    if (!inGroup) continue;
    const auto eq = t.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = trim(std::string_view(t).substr(0, eq));
    // Cut at the first '=', so the value may hold more of them. Trimming comes before unescaping,
    // so that a space written as \s at either end survives.
    const std::string value = unescape(trim(std::string_view(t).substr(eq + 1)));
    if (key == "Type") e.type = value;
    else if (key == "Icon") e.icon = value;
    else if (key == "Exec") e.exec = value;
    else if (key == "StartupWMClass") e.startupWMClass = value;
    else if (key == "NoDisplay") e.noDisplay = isTrue(value);
    else if (key == "Hidden") e.hidden = isTrue(value);
    else if (key == "Name" && nameRank > suffixes.size()) {
      e.name = value;
      nameRank = suffixes.size();
    } else if (key.starts_with("Name[") && key.back() == ']') {
      // Takes off "Name[" and "]": for "Name[de]", 8 characters long, this is the 2 from position
      // 5.
      const std::string tag = key.substr(5, key.size() - 6);
      for (std::size_t r = 0; r < suffixes.size(); ++r) {
        if (suffixes[r] == tag && r < nameRank) {
          e.name = value;
          nameRank = r;
        }
      }
    }
  }
  return e;
}

std::optional<DesktopEntry> readDesktopEntryFile(const std::string& path, std::string_view locale) {
  const files::FileRead file = files::readFile(path, files::limit::desktopEntry);
  if (!file.ok()) return std::nullopt;
  return parseDesktopEntry(file.bytes, locale);
}

// Order is priority, as scan lets earlier folders hide later ones. A relative XDG_DATA_HOME is
// passed over in favour of the folder under HOME, and relative or empty parts of XDG_DATA_DIRS are
// dropped.
std::vector<std::string> xdgDataDirs() {
  std::vector<std::string> dirs;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (dataHome && *dataHome == '/') dirs.emplace_back(dataHome);
  else if (home && *home) dirs.push_back(std::string(home) + "/.local/share");
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  std::string_view all = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
  while (!all.empty()) {
    const auto colon = all.find(':');
    const std::string_view one = all.substr(0, colon);
    if (!one.empty() && one[0] == '/') dirs.emplace_back(one);
    if (colon == std::string_view::npos) break;
    all.remove_prefix(colon + 1);
  }
  return dirs;
}

std::string messageLocale() {
  // LANGUAGE lists the languages the user reads, as the desktop's own menus and the interface language
  // take them: names follow it too, so that they are in the language of the texts around them.
  if (const char* list = std::getenv("LANGUAGE"); list && *list) return list;
  // The first variable that is set and not empty decides.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
  }
  return "C";
}

DesktopEntryIndex DesktopEntryIndex::scan(const std::vector<std::string>& dataDirs, std::string_view locale) {
  namespace fs = std::filesystem;
  DesktopEntryIndex index;
  // Ids already settled, including those of hidden entries, which the index itself does not hold.
  std::set<std::string> taken;
  for (const auto& dir : dataDirs) {
    const fs::path apps = fs::path(dir) / "applications";
    std::error_code error;
    if (!fs::is_directory(apps, error)) continue;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(apps, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (it->path().extension() == ".desktop" && it->is_regular_file(error)) files.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes the result repeatable when two files yield one
    // id, as a/b.desktop and a-b.desktop do, and fixes which entry byStartupWMClass meets first.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      std::string id = fs::relative(file, apps, error).string();
      if (error) continue;
      // Subfolders become part of the id: tools/editor.desktop is "tools-editor".
      std::replace(id.begin(), id.end(), '/', '-');
      id.resize(id.size() - std::string_view(".desktop").size());
      if (taken.contains(id)) continue;
      auto read = readDesktopEntryFile(file.string(), locale);
      if (!read) continue;  // unreadable: an entry of the same id further down may serve
      taken.insert(id);
      DesktopEntry e = std::move(*read);
      if (e.hidden) continue;  // deleted, and it still hides the same id further down
      e.id = id;
      e.path = file.string();
      index.byId_.emplace(id, index.entries_.size());
      // The maps store positions, since pointers would break as the vector grows. Where ids differ
      // only in case, emplace keeps the earlier one.
      index.byLowerId_.emplace(text::asciiLower(id), index.entries_.size());
      index.entries_.push_back(std::move(e));
    }
  }
  return index;
}

// Takes an id with or without the suffix. The exact spelling is tried first, so the lower-case map
// matters just when that fails.
const DesktopEntry* DesktopEntryIndex::byId(std::string_view id) const {
  if (id.ends_with(".desktop")) id.remove_suffix(std::string_view(".desktop").size());
  if (id.empty()) return nullptr;
  if (auto it = byId_.find(std::string(id)); it != byId_.end()) return &entries_[it->second];
  if (auto it = byLowerId_.find(text::asciiLower(id)); it != byLowerId_.end()) return &entries_[it->second];
  return nullptr;
}

const DesktopEntry* DesktopEntryIndex::byStartupWMClass(std::string_view wmClass) const {
  // An empty class would otherwise match the first entry that has no StartupWMClass.
  if (wmClass.empty()) return nullptr;
  for (const auto& e : entries_)
    if (e.startupWMClass == wmClass) return &e;
  return nullptr;
}

}  // namespace mosaro::platform::x11
