#pragma once

#include <string>

#include "Watch.h"

namespace mosaro::guard {

// The instances of the main program from /proc: processes of this user whose program file is the very
// file (device and inode) of `mainProgram`, however it was reached. Another user's copy, or a copy of
// the program elsewhere, is never an instance.
class ProcessTable final : public Instances {
 public:
  explicit ProcessTable(std::string mainProgram, std::string procRoot = "/proc");
  std::vector<Instance> list() override;

 private:
  std::string mainProgram_;
  std::string procRoot_;
};

}  // namespace mosaro::guard
