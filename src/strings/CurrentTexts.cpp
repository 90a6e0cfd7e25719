/*
 * Owns the constant text tables and the two pointers that select the current ones. useLanguage()
 * looks up both tables for a language and repoints them; no text is copied.
 */
#include "strings/CurrentTexts.h"

#include "strings/EnglishAccountTexts.h"
#include "strings/EnglishTexts.h"

namespace mosaro {
namespace {

// Constant-initialised, so that a text read during another file's static initialisation finds them ready.
constinit const Texts kRussianTexts;
constinit const EnglishTexts kEnglishTexts;
constinit const AccountTexts kRussianAccountTexts;
constinit const EnglishAccountTexts kEnglishAccountTexts;

}  // namespace

// Initialised with the address of a static object, so it is never null, even during static
// initialisation.
constinit const Texts* _texts = &kRussianTexts;
constinit const AccountTexts* _accountTexts = &kRussianAccountTexts;

const Texts& textsFor(Language language) {
  // Any value other than `english` gets the Russian table.
  return language == Language::english ? static_cast<const Texts&>(kEnglishTexts) : kRussianTexts;
}

const AccountTexts& accountTextsFor(Language language) {
  return language == Language::english ? static_cast<const AccountTexts&>(kEnglishAccountTexts)
                                       : kRussianAccountTexts;
}

// References taken from texts() before the switch stay valid, since the tables are static, but
// keep answering in the old language.
void useLanguage(Language language) {
  _texts = &textsFor(language);
  _accountTexts = &accountTextsFor(language);
}

}  // namespace mosaro
