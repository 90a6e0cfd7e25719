/*
 * Works out the install folder from the running executable's link and reads the kernel's mount
 * table into rows that can be searched by path. Mount text goes through line splitting, field
 * splitting and unescaping, and the lookup then picks the deepest mount around a path.
 */
#include "platform/InstallLayout.h"

#include "platform/BundleLayout.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace mosaro::platform {
namespace {

namespace fs = std::filesystem;

// "\040" and the other octal escapes the kernel writes in mount paths.
std::string unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash without three octal digits after it is kept as it stands.
    if (text[i] == '\\' && text.size() - i >= 4) {
      const auto digit = [&](std::size_t k) { return text[k] >= '0' && text[k] <= '7'; };
      if (digit(i + 1) && digit(i + 2) && digit(i + 3)) {
        // For "\040" this is 0 * 64 + 4 * 8 + 0 = 32, a space.
        out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0')));
        i += 3;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Splitting on whitespace works because spaces inside paths are still escaped here; unescape only
// afterwards.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string field; in >> field;) out.push_back(field);
  return out;
}

}  // namespace

std::string runningInstallFolder() {
  std::error_code failed;
  const fs::path program = fs::read_symlink("/proc/self/exe", failed);
  return failed ? std::string() : bundle::folderOfProgram(program.string());
}

std::string helperIn(const std::string& installFolder) {
  return installFolder.empty() ? std::string() : bundle::watchdogProgram(installFolder);
}

std::vector<Mount> runningMounts() {
  std::ifstream in("/proc/self/mountinfo");
  std::stringstream text;
  text << in.rdbuf();
  return parseMountInfo(text.str());
}

std::vector<Mount> parseMountInfo(std::string_view text) {
  std::vector<Mount> mounts;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) {
    // id parent major:minor root mount-point options [optional...] - type source super-options
    const auto f = fields(line);
    // The number of optional fields varies, so type and source are found by counting from the
    // dash, not from the line's start.
    const auto dash = std::find(f.begin(), f.end(), "-");
    if (f.size() < 6 || dash == f.end() || f.end() - dash < 3) continue;
    Mount entry;
    entry.mountPoint = unescaped(f[4]);
    entry.source = unescaped(*(dash + 2));
    // The added commas make the search match whole options only: "rw,errors=remount-ro" does not
    // count as read-only.
    const std::string options = "," + f[5] + ",";
    entry.readOnly = options.find(",ro,") != std::string::npos;
    mounts.push_back(std::move(entry));
  }
  return mounts;
}

std::optional<Mount> mountOf(const std::vector<Mount>& mounts, const std::string& path) {
  std::optional<Mount> best;
  for (const Mount& m : mounts) {
    // The slash keeps "/home" from holding "/homework". The root is tested apart, as adding a
    // slash to it would give "//".
    const bool holds = m.mountPoint == "/" || path == m.mountPoint || path.starts_with(m.mountPoint + "/");
    if (holds && (!best || m.mountPoint.size() > best->mountPoint.size())) best = m;
  }
  return best;
}

}  // namespace mosaro::platform
