#include "Shell/AppMover.h"

#include <spawn.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "Engine/NativeLog.h"
#include "Shell/AppDelegate.h"

extern char** environ;

namespace mosaro::shell {
namespace {

namespace fs = std::filesystem;

// "\040" and the other octal escapes the kernel writes in mount paths.
std::string unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && text.size() - i >= 4) {
      const auto digit = [&](std::size_t k) { return text[k] >= '0' && text[k] <= '7'; };
      if (digit(i + 1) && digit(i + 2) && digit(i + 3)) {
        out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0')));
        i += 3;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string field; in >> field;) out.push_back(field);
  return out;
}

bool isPermission(const std::error_code& error) {
  return error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
         error == std::errc::read_only_file_system;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::vector<MountEntry> parseMountInfo(std::string_view text) {
  std::vector<MountEntry> mounts;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) {
    // id parent major:minor root mount-point options [optional...] - type source super-options
    const auto f = fields(line);
    const auto dash = std::find(f.begin(), f.end(), "-");
    if (f.size() < 6 || dash == f.end() || f.end() - dash < 3) continue;
    MountEntry entry;
    entry.mountPoint = unescaped(f[4]);
    entry.source = unescaped(*(dash + 2));
    const std::string options = "," + f[5] + ",";
    entry.readOnly = options.find(",ro,") != std::string::npos;
    mounts.push_back(std::move(entry));
  }
  return mounts;
}

std::optional<MountEntry> mountOf(const std::vector<MountEntry>& mounts, const std::string& path) {
  std::optional<MountEntry> best;
  for (const MountEntry& m : mounts) {
    const bool holds = m.mountPoint == "/" || path == m.mountPoint || path.starts_with(m.mountPoint + "/");
    if (holds && (!best || m.mountPoint.size() > best->mountPoint.size())) best = m;
  }
  return best;
}

AppMover::Facts AppMover::current() {
  Facts facts;
  std::error_code failed;
  facts.installFolder = fs::read_symlink("/proc/self/exe", failed).parent_path().parent_path().string();
  facts.home = fs::path(host::dataFolder()).parent_path().parent_path().parent_path().string();
  facts.mountTable = [] { return readAll("/proc/self/mountinfo"); };
  facts.pid = ::getpid();
  facts.quit = [] { requestQuit(); };
  return facts;
}

std::optional<std::string> AppMover::diskImage() const {
  const std::string& folder = facts_.installFolder;
  if (folder.empty() || !facts_.mountTable) return std::nullopt;
  const auto mount = mountOf(parseMountInfo(facts_.mountTable()), folder);
  if (!mount || !mount->readOnly) return std::nullopt;
  for (const std::string& root : facts_.mediaRoots) {
    if (mount->mountPoint.starts_with(root)) return folder;
  }
  return std::nullopt;
}

const char* AppMover::relaunchJob() {
  return "while kill -0 \"$1\" 2>/dev/null; do sleep 0.2; done; "
         "case \"$3\" in /dev/*) udisksctl unmount -b \"$3\" >/dev/null 2>&1; "
         "case \"$3\" in /dev/loop*) udisksctl loop-delete -b \"$3\" >/dev/null 2>&1;; esac;; esac; "
         "exec \"$4\" </dev/null >/dev/null 2>&1";
}

std::optional<std::string> AppMover::moveToApplications() {
  const auto source = diskImage();
  if (!source) return std::string("not on a disk image");
  const fs::path folder = fs::path(facts_.home) / "Applications";
  const fs::path target = folder / fs::path(*source).filename();
  const auto failedWith = [](const std::error_code& error) -> std::optional<std::string> {
    if (isPermission(error)) {
      host::debugLog("app mover: no permission for ~/Applications: " + error.message());
      return std::string("permission");
    }
    host::debugLog("app mover: copy failed: " + error.message());
    return error.message();
  };

  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return failedWith(error);
  if (::access(folder.c_str(), W_OK) != 0) return failedWith(std::error_code(errno, std::generic_category()));
  if (fs::exists(fs::symlink_status(target, error))) {
    if (!QFile::moveToTrash(QString::fromStdString(target.string()))) {
      return failedWith(std::make_error_code(std::errc::io_error));
    }
  }
  fs::copy(*source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  if (error) return failedWith(error);

  // The job outlives us: its own session, its values never read by the shell as text.
  const fs::path image = fs::path(*source).parent_path();
  const auto mount = mountOf(parseMountInfo(facts_.mountTable()), *source);
  const std::string pid = std::to_string(facts_.pid);
  const std::string device = mount ? mount->source : "";
  const std::string program = (target / "bin" / "Mosaro").string();
  const char* argv[] = {facts_.shell.c_str(), "-c", relaunchJob(), "mosaro-mover", pid.c_str(), image.c_str(),
                        device.c_str(), program.c_str(), nullptr};
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t job = -1;
  const int failed = ::posix_spawn(&job, facts_.shell.c_str(), nullptr, &attributes, const_cast<char* const*>(argv),
                                   environ);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) host::debugLog("app mover: " + facts_.shell + " failed: " + std::strerror(failed));

  host::debugLog("app mover: copied to " + target.string() + "; quitting to open it");
  if (facts_.quit) facts_.quit();
  return std::nullopt;
}

}  // namespace mosaro::shell
