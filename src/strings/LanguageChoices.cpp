/*
 * Pairs setting values with labels the list owns, so a list built earlier keeps its old system
 * label.
 */
#include "strings/LanguageChoices.h"

#include "strings/CurrentTexts.h"

namespace mosaro {

std::vector<LanguageChoice> languageChoices() {
  return {
      {AppLanguage::system, texts().asSystem()},
      {AppLanguage::russian, std::string(languageName(Language::russian))},
      {AppLanguage::english, std::string(languageName(Language::english))},
  };
}

}  // namespace mosaro
