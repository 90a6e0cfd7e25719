#pragma once

#include "strings/AccountTexts.h"
#include "strings/Language.h"
#include "strings/Texts.h"

namespace mosaro {

// The text tables in force. Both start as the Russian tables when the library is loaded and always change
// together, through useLanguage(); only the controller switches them, on the library's event loop.
extern const Texts* _texts;
extern const AccountTexts* _accountTexts;

inline const Texts& texts() { return *_texts; }
inline const AccountTexts& accountTexts() { return *_accountTexts; }

// The one constant table of each language.
const Texts& textsFor(Language language);
const AccountTexts& accountTextsFor(Language language);

// Makes `language` current for both tables at once.
void useLanguage(Language language);

}  // namespace mosaro
