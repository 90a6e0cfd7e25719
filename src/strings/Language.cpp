/*
 * Turns the language setting and the system's preferences into one Language, and names a language
 * for display.
 */
#include "strings/Language.h"

namespace mosaro {

std::string_view languageName(Language language) {
  switch (language) {
    case Language::russian:
      return "Русский";
    case Language::english:
      return "English";
  }
  // Both cases return above, so just a value outside the enumeration gets here.
  return "Русский";
}

Language systemLanguage(const std::vector<std::string>& preferredLanguages) {
  // The empty test must come first, as front() needs an element. Later entries don't count:
  // {"en-GB", "ru"} gives English.
  if (preferredLanguages.empty() || preferredLanguages.front().starts_with("ru")) return Language::russian;
  return Language::english;
}

Language resolveLanguage(AppLanguage setting, const std::vector<std::string>& preferredLanguages) {
  switch (setting) {
    case AppLanguage::russian:
      return Language::russian;
    case AppLanguage::english:
      return Language::english;
    case AppLanguage::system:
      break;
  }
  return systemLanguage(preferredLanguages);
}

}  // namespace mosaro
