#pragma once

#include <string>
#include <vector>

#include "strings/Language.h"

namespace mosaro {

// One entry of the language chooser.
struct LanguageChoice {
  AppLanguage value;
  std::string label;
};

// The language chooser's entries, built anew at each call: the system setting labelled with the current
// table's `asSystem`, then Russian and English, each named in its own language whatever the current
// table.
std::vector<LanguageChoice> languageChoices();

}  // namespace mosaro
