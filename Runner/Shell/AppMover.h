#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/SystemFacts.h"

namespace mosaro::shell {

// Moving the program off a disk image. On Linux a disk image is a read-only mount under /media/ or
// /run/media/, where udisks mounts images and removable media; the copy goes to ~/Applications, and a
// small job waits for this process to end, unmounts the image and starts the copy.
class AppMover {
 public:
  struct Facts {
    std::string installFolder;  // holds bin/, lib/, libexec/
    std::string home;
    std::function<std::vector<platform::Mount>()> mounts;
    pid_t pid = 0;
    std::string shell = "/bin/sh";
    std::vector<std::string> mediaRoots = {"/media/", "/run/media/"};  // where udisks mounts
    std::function<void()> quit;  // the normal quit path
    // What stops this user writing into a folder; none when nothing does.
    std::function<std::error_code(const std::string& folder)> writable;
  };
  // The facts of this process, as the platform tells them.
  static Facts current(platform::SystemFacts& system);

  explicit AppMover(Facts facts) : facts_(std::move(facts)) {}

  // The install folder when it lies on a read-only image or medium; nothing otherwise.
  std::optional<std::string> diskImage() const;
  // Nothing when the copy is in place and the program quits to open it; else "not on a disk image",
  // "permission" or what stopped the copy.
  std::optional<std::string> moveToApplications();

  // The relaunch job's shell text; its values come only as positional arguments.
  static const char* relaunchJob();

 private:
  Facts facts_;
};

}  // namespace mosaro::shell
