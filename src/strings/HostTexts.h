#pragma once

#include <string>
#include <utility>
#include <vector>

#include "strings/Texts.h"

namespace mosaro {

// The 22 texts of the main program's own menus, window buttons and laptop-screen alert, taken from `table`,
// as (host name, text) pairs in the host's order ("quit", "close", "builtInOffAlert", ... "minimize", "zoom").
// Sent to the host whenever the language is applied; its built-in defaults equal the Russian texts.
std::vector<std::pair<std::string, std::string>> hostTexts(const Texts& table);

}  // namespace mosaro
