#include "support/SanitizerLog.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace mosaro::testing {
namespace {

namespace fs = std::filesystem;

// The sanitizers' own option text with one more option; their parser splits at ':' as well as spaces.
std::string withOption(const char* variable, const std::string& option) {
  const char* inherited = std::getenv(variable);
  std::string options = inherited && *inherited ? std::string(inherited) + ":" : std::string();
  return std::string(variable) + "=" + options + option;
}

}  // namespace

SanitizerLog::SanitizerLog(std::string folder) : folder_(std::move(folder)) {
  std::error_code ignored;
  fs::create_directories(folder_, ignored);
}

std::vector<std::string> SanitizerLog::env() const {
  // Each process writes <log_path>.<pid>, so a report of one never overwrites another's.
  return {withOption("ASAN_OPTIONS", "log_path=" + folder_ + "/asan"),
          withOption("UBSAN_OPTIONS", "log_path=" + folder_ + "/ubsan"),
          withOption("LSAN_OPTIONS", "suppressions=" MOSARO_LSAN_SUPPRESSIONS ":print_suppressions=0")};
}

std::string SanitizerLog::reports() const {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder_, error))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::ostringstream out;
  for (const fs::path& file : files) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    out << "--- " << file.filename().string() << "\n" << text.str() << "\n";
  }
  return out.str();
}

}  // namespace mosaro::testing
