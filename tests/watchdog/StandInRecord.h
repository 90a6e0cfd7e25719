#pragma once

#include <sys/types.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace mosaro::guard::testing {

// One start of the stand-in main program, as it recorded it.
struct StandInStart {
  pid_t pid = -1;
  std::map<std::string, std::string> facts;  // parent, session, at, in, out, err, others
  pid_t guard = -1;                          // the watchdog it started, when it did
};

// The starts recorded in `path`, oldest first.
inline std::vector<StandInStart> readStarts(const std::string& path) {
  std::vector<StandInStart> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    pid_t pid = -1;
    words >> kind >> pid;
    if (pid <= 0) continue;
    if (kind == "start") {
      StandInStart start;
      start.pid = pid;
      std::string fact;
      while (words >> fact) {
        const auto equals = fact.find('=');
        if (equals != std::string::npos) start.facts[fact.substr(0, equals)] = fact.substr(equals + 1);
      }
      out.push_back(start);
    } else if (kind == "guard") {
      pid_t guard = -1;
      words >> guard;
      for (StandInStart& start : out) {
        if (start.pid == pid && guard > 0) start.guard = guard;
      }
    }
  }
  return out;
}

}  // namespace mosaro::guard::testing
