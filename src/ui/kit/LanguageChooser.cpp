/*
 * Turns the choice menu's optional pick into a plain yes or no, calling the setter on the way when
 * the language really changes.
 */
#include "ui/kit/LanguageChooser.h"

#include <utility>
#include <vector>

#include "strings/LanguageChoices.h"
#include "ui/kit/ChoiceMenu.h"

namespace mosaro::kit {

Pending<bool> chooseLanguage(QWidget* anchor, AppLanguage current, std::function<void(AppLanguage)> setLanguage) {
  std::vector<std::pair<AppLanguage, QString>> items;
  for (const LanguageChoice& choice : languageChoices()) {
    items.emplace_back(choice.value, QString::fromStdString(choice.label));
  }
  Promise<bool> result;
  showChoiceMenu<AppLanguage>(anchor, items, current)
      .then([result, current, setLanguage = std::move(setLanguage)](
                const Pending<std::optional<AppLanguage>>& done) mutable {
        const std::optional<AppLanguage>& picked = done.get();
        // An empty setter also counts as no change. The setter runs before the promise is
        // fulfilled, so whoever waits continues after it.
        const bool change = picked && *picked != current && setLanguage;
        if (change) setLanguage(*picked);
        result.fulfil(change);
      });
  return result.pending();
}

}  // namespace mosaro::kit
