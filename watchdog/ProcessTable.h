#pragma once

#include <optional>
#include <string>

#include "Watch.h"

namespace mosaro::guard {

// The instances of the main program from /proc: processes of this user whose program file is the very
// file (device and inode) of `mainProgram`, however it was reached, and that work in `dataFolder` (the
// data folder their HOME gives, links resolved). Another user's copy, a copy of the program elsewhere,
// or one that runs for another data folder (another home, another X session with its own) is never an
// instance. A process whose environment cannot be read counts as one of `dataFolder`: stepping aside for
// it costs nothing, starting a second program beside it would.
class ProcessTable final : public Instances {
 public:
  ProcessTable(std::string mainProgram, std::string dataFolder, std::string procRoot = "/proc");
  std::vector<Instance> list() override;

  // The data folder of process `pid` from its environment; nothing when that cannot be read or names
  // no usable home.
  static std::optional<std::string> dataFolderOf(int pid, const std::string& procRoot = "/proc");

 private:
  std::string mainProgram_;
  std::string dataFolder_;
  std::string procRoot_;
};

}  // namespace mosaro::guard
