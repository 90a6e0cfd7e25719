#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mosaro {

// The interface language in force.
enum class Language { russian, english };

// The language setting of the configuration: a fixed language, or whatever the system prefers.
enum class AppLanguage { system, russian, english };

// The language's name written in that language ("Русский", "English"), whatever the current language.
std::string_view languageName(Language language);

// The language the system asks for: Russian when the first preferred language code begins with "ru" or the
// system names none, English for every other code ("en-GB", "uk", "de").
Language systemLanguage(const std::vector<std::string>& preferredLanguages);

// The language a setting gives: a fixed language as it is, `system` through systemLanguage().
Language resolveLanguage(AppLanguage setting, const std::vector<std::string>& preferredLanguages);

}  // namespace mosaro
