#include "ProcessTable.h"

#include <unistd.h>

#include <filesystem>
#include <string_view>

#include "common/FileRead.h"
#include "common/HomeFolder.h"
#include "platform/x11/ProcessInfo.h"

namespace mosaro::guard {

using platform::x11::fileIdentity;

namespace {

// A folder as the file system knows it, links resolved as far as it exists: a home reached through a
// link is the same home, as the program's own instance socket takes it.
std::string resolved(const std::string& folder) {
  std::error_code failed;
  std::string path = std::filesystem::weakly_canonical(folder, failed).string();
  return failed || path.empty() ? folder : path;
}

}  // namespace

ProcessTable::ProcessTable(std::string mainProgram, std::string dataFolder, std::string procRoot)
    : mainProgram_(std::move(mainProgram)), dataFolder_(resolved(dataFolder)), procRoot_(std::move(procRoot)) {}

std::optional<std::string> ProcessTable::dataFolderOf(int pid, const std::string& procRoot) {
  const files::FileRead environment =
      files::readFile(procRoot + "/" + std::to_string(pid) + "/environ", files::limit::systemFile);
  // Empty also while the process is still inside exec(): its program file is the new one already, its
  // environment not yet. Unknown, like one that cannot be read.
  if (!environment.ok() || environment.bytes.empty()) return std::nullopt;
  // NUL-separated entries; the first HOME counts, as getenv() takes it.
  std::optional<std::string> home;
  std::string_view rest = environment.bytes;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\0');
    const std::string_view entry = rest.substr(0, end);
    if (entry.starts_with("HOME=")) {
      home = std::string(entry.substr(5));
      break;
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  files::HomeFolder folder = files::dataFolderFor(home ? home->c_str() : nullptr);
  if (!folder.usable()) return std::nullopt;
  return std::move(folder.path);
}

std::vector<Instance> ProcessTable::list() {
  std::vector<Instance> out;
  // Looked at afresh each time: an update may have replaced the file.
  const auto program = fileIdentity(mainProgram_);
  if (!program) return out;
  const uid_t me = ::getuid();
  for (const int pid : platform::x11::processIds(procRoot_)) {
    // The program file first: cheap, and unreadable for other users' processes anyway.
    if (fileIdentity(procRoot_ + "/" + std::to_string(pid) + "/exe") != program) continue;
    const auto facts = platform::x11::readProcess(pid, procRoot_);
    if (!facts || facts->owner != me || facts->executableFile != program) continue;
    const auto folder = dataFolderOf(pid, procRoot_);
    if (folder && resolved(*folder) != dataFolder_) continue;
    out.push_back({pid, facts->terminated(), facts->started});
  }
  return out;
}

}  // namespace mosaro::guard
