#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SystemFacts.h"

// Where this process's program is installed and what the kernel has mounted, as both backends read them.
namespace mosaro::platform {

// The folder holding bin/, lib/ and libexec/ of the running program; "" when it cannot be told.
std::string runningInstallFolder();
// The watchdog program of an install folder.
std::string helperIn(const std::string& installFolder);
// This process's mount table (/proc/self/mountinfo); empty when it cannot be read.
std::vector<Mount> runningMounts();

// The rows of mountinfo text, with the escapes of paths (\040 and the like) decoded; rows that are not
// of its form are left out.
std::vector<Mount> parseMountInfo(std::string_view text);
// The mount holding `path`: the longest mount point that contains it.
std::optional<Mount> mountOf(const std::vector<Mount>& mounts, const std::string& path);

}  // namespace mosaro::platform
