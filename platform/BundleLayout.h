#pragma once

#include <string>

// The install folder stands for the application bundle: bin/Mosaro is its main program,
// lib/libMosaroApp.so its library and libexec/MosaroGuard its watchdog, in the build tree as after
// `cmake --install`.
namespace mosaro::platform::bundle {

// The bundle that holds the program at `programPath` (".../bin/Mosaro" gives "...").
std::string folderOfProgram(const std::string& programPath);
std::string mainProgram(const std::string& folder);
std::string watchdogProgram(const std::string& folder);

}  // namespace mosaro::platform::bundle
