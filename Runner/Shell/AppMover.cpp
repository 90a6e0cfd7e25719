/*
 * Copies the running install folder from a read-only mount into ~/Applications, then starts a
 * detached shell job and asks the program to quit. diskImage() both decides whether there is
 * anything to move and supplies the source path for moveToApplications(). The job has to be
 * started before the quit, since it waits for this process's id to vanish. What both know of the
 * machine comes from facts_, which current() fills for the real process.
 */
#include "Shell/AppMover.h"

#include <spawn.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Engine/NativeLog.h"
#include "Shell/AppDelegate.h"
#include "platform/InstallLayout.h"

extern char** environ;

namespace mosaro::shell {
namespace {

namespace fs = std::filesystem;

// A read-only file system counts too, so the caller hears "permission" for it instead of the
// system's message.
bool isPermission(const std::error_code& error) {
  return error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
         error == std::errc::read_only_file_system;
}

}  // namespace

AppMover::Facts AppMover::current(platform::SystemFacts& system) {
  Facts facts;
  facts.installFolder = system.bundlePath();
  // Home is taken as three levels above the data folder: /home/u/a/b/c gives /home/u.
  facts.home = fs::path(host::dataFolder()).parent_path().parent_path().parent_path().string();
  // Holds `system` by reference, so it must outlive these facts; each call asks for the mounts
  // afresh.
  facts.mounts = [&system] { return system.mounts(); };
  facts.pid = ::getpid();
  facts.quit = [] { requestQuit(); };
  return facts;
}

std::optional<std::string> AppMover::diskImage() const {
  const std::string& folder = facts_.installFolder;
  if (folder.empty() || !facts_.mounts) return std::nullopt;
  const auto mount = platform::mountOf(facts_.mounts(), folder);
  // Both tests are needed: a writable stick under /media/ is no image, and neither is a read-only
  // mount elsewhere.
  if (!mount || !mount->readOnly) return std::nullopt;
  for (const std::string& root : facts_.mediaRoots) {
    if (mount->mountPoint.starts_with(root)) return folder;
  }
  return std::nullopt;
}

const char* AppMover::relaunchJob() {
  // `kill -0` sends no signal, it only tests that the process exists. /dev/loop3 is unmounted and
  // its loop device deleted, /dev/sdb1 is only unmounted, and an empty device skips both. A failed
  // unmount does not keep the copy from starting.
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
  // Tested before the old copy is touched, so a folder that refuses writing leaves it in place.
  const std::error_code blocked = facts_.writable ? facts_.writable(folder.string())
                                   : ::access(folder.c_str(), W_OK) == 0 ? std::error_code()
                                                                         : std::error_code(errno, std::generic_category());
  if (blocked) return failedWith(blocked);
  // symlink_status does not follow links, so a dangling link here counts as present. The old copy
  // must go first because fs::copy, given no overwrite option, fails on a file that exists.
  if (fs::exists(fs::symlink_status(target, error))) {
    if (!QFile::moveToTrash(QString::fromStdString(target.string()))) {
      return failedWith(std::make_error_code(std::errc::io_error));
    }
  }
  fs::copy(*source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  if (error) return failedWith(error);

  // The job outlives us: its own session, its values never read by the shell as text.
  const fs::path image = fs::path(*source).parent_path();
  const auto mount = platform::mountOf(facts_.mounts(), *source);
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
  // posix_spawn returns its error number instead of setting errno.
  if (failed != 0) host::debugLog("app mover: " + facts_.shell + " failed: " + std::strerror(failed));

  host::debugLog("app mover: copied to " + target.string() + "; quitting to open it");
  // The default quit only asks the event loop to end, so the result below still reaches the
  // caller.
  if (facts_.quit) facts_.quit();
  return std::nullopt;
}

}  // namespace mosaro::shell
