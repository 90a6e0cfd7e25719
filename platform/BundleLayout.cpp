/*
 * Converts between program paths and the install folder by text alone, without looking at the
 * disk.
 */
#include "platform/BundleLayout.h"

#include <filesystem>

namespace mosaro::platform::bundle {

// Drops the last two components: "/opt/m/bin/Mosaro" gives "/opt/m", while a bare "Mosaro" gives
// an empty string.
std::string folderOfProgram(const std::string& programPath) {
  return std::filesystem::path(programPath).parent_path().parent_path().string();
}

std::string mainProgram(const std::string& folder) { return folder + "/bin/Mosaro"; }

std::string watchdogProgram(const std::string& folder) { return folder + "/libexec/MosaroGuard"; }

}  // namespace mosaro::platform::bundle
