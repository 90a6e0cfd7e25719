#pragma once

#include <string>

namespace mosaro::files {

// The user's home folder, or why there is none.
struct HomeFolder {
  std::string path;     // absolute, without a trailing "/" ("" for the root folder itself); empty when none
  std::string problem;  // empty when there is a home

  bool usable() const { return problem.empty(); }
};

// HOME when it is set and not empty, which must then be an absolute path; when it is unset or empty,
// the account's home directory from the password database. Without either there is no home: callers
// never fall back to a folder of their own, so nothing is ever written under "/".
HomeFolder homeFolder();
// The same for a process whose HOME is `home` (null when it has none), of this user.
HomeFolder homeFolderFor(const char* home);

// "<home>/Library/Application Support/Mosaro", the folder of the program's data; empty when there is
// no home (then `problem` says why).
HomeFolder dataFolderInHome();
// The same for a process whose HOME is `home` (null when it has none), of this user.
HomeFolder dataFolderFor(const char* home);

}  // namespace mosaro::files
