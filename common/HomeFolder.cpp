/*
 * Works out the user's home folder, and the data folder beneath it, as a path or a reason for
 * having none. HOME comes first and the password database stands in when it is unset or empty; the
 * variants taking the variable as an argument hold the logic.
 */
#include "common/HomeFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace mosaro::files {
namespace {

// The account's home directory from the password database; empty when it has none.
std::string accountHome() {
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // ERANGE means the entry did not fit: the buffer doubles, from 16384 to 32768 and so on, until
  // it reaches 1 MiB.
  while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr || found->pw_dir == nullptr) return {};
  return found->pw_dir;
}

}  // namespace

HomeFolder homeFolder() { return homeFolderFor(std::getenv("HOME")); }

HomeFolder homeFolderFor(const char* variable) {
  std::string home = variable != nullptr ? variable : "";
  if (home.empty()) {
    home = accountHome();
    if (home.empty()) return {{}, "no home folder: HOME is not set and the account has none"};
  }
  if (home.front() != '/') return {{}, "the home folder \"" + home + "\" is not an absolute path"};
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  // Root becomes an empty path, so that appending "/Library" does not give "//Library".
  if (home == "/") home.clear();
  return {home, {}};
}

HomeFolder dataFolderInHome() { return dataFolderFor(std::getenv("HOME")); }

HomeFolder dataFolderFor(const char* variable) {
  HomeFolder home = homeFolderFor(variable);
  if (home.usable()) home.path += "/Library/Application Support/Mosaro";
  return home;
}

}  // namespace mosaro::files
