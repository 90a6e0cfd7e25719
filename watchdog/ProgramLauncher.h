#pragma once

#include <string>

#include "Watch.h"

namespace mosaro::guard {

// Starts the main program at `program` as a process of its own: through a double fork, so that it is
// never our child (no zombie of it ever seems to run on), in a new session, with the null device as its
// standard input, output and error and no other descriptor of ours. Its environment is ours; no shell
// is involved. A failed exec comes back through a close-on-exec pipe.
class ProgramLauncher final : public Launcher {
 public:
  explicit ProgramLauncher(std::string program);
  std::optional<std::string> start() override;

 private:
  std::string program_;
};

}  // namespace mosaro::guard
