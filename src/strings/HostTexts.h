#pragma once

#include <string>
#include <utility>
#include <vector>

#include "strings/Texts.h"

namespace mosaro {

// The 21 texts of the main program's own menus and laptop-screen alert, as (host name, text) pairs in the order
// the host lists them ("quit", "close", "builtInOffAlert", ... "minimize"), taken from `table`. Sent to the host
// whenever the language is applied; the host's built-in defaults equal the Russian table's texts.
std::vector<std::pair<std::string, std::string>> hostTexts(const Texts& table);

}  // namespace mosaro
