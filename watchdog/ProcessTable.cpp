#include "ProcessTable.h"

#include <unistd.h>

#include "platform/x11/ProcessInfo.h"

namespace mosaro::guard {

using platform::x11::fileIdentity;

ProcessTable::ProcessTable(std::string mainProgram, std::string procRoot)
    : mainProgram_(std::move(mainProgram)), procRoot_(std::move(procRoot)) {}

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
    out.push_back({pid, facts->terminated(), facts->started});
  }
  return out;
}

}  // namespace mosaro::guard
