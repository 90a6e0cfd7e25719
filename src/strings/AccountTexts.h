#pragma once

#include <string>
#include <string_view>

namespace mosaro {

// The texts of the onboarding wizard, the first-open dialog and the panel's setup card, in Russian, and
// the base of the English table. Built and used like Texts ("template" is `template_`), and always
// switched together with it. Not copyable and trivially destructible for the same reasons.
class AccountTexts {
 public:
  constexpr AccountTexts() = default;
  AccountTexts(const AccountTexts&) = delete;
  AccountTexts& operator=(const AccountTexts&) = delete;

  // Onboarding pages.
  virtual std::string welcomeTitle() const;
  virtual std::string welcomeText() const;
  virtual std::string accessStepTitle() const;
  virtual std::string accessStepText() const;
  virtual std::string openSystemSettings() const;
  virtual std::string waitingPermission() const;
  virtual std::string granted() const;
  virtual std::string recordTitle() const;
  virtual std::string recordText() const;
  virtual std::string recordNotGranted() const;
  virtual std::string recordRestartNote() const;
  virtual std::string presetTitle() const;
  virtual std::string smart() const;
  virtual std::string smartSub() const;
  virtual std::string smartNote() const;
  virtual std::string template_() const;
  virtual std::string templateSub() const;
  virtual std::string templateNote() const;
  virtual std::string draw() const;
  virtual std::string drawSub() const;
  virtual std::string drawNote() const;
  virtual std::string gesturesTitle() const;
  virtual std::string gesturesText() const;
  virtual std::string optionDrag() const;
  virtual std::string optionDragNote() const;
  virtual std::string divider() const;
  virtual std::string dividerNote() const;
  virtual std::string stack() const;
  virtual std::string stackNote() const;
  virtual std::string doneTitle() const;
  virtual std::string doneText() const;
  virtual std::string launchAtLogin() const;

  // Onboarding footer buttons and step counter.
  virtual std::string start() const;
  virtual std::string back() const;
  virtual std::string next() const;
  virtual std::string skip() const;
  virtual std::string arrange() const;
  virtual std::string openEditor() const;
  virtual std::string finish() const;
  virtual std::string stepOf(int n, int total) const;

  // Illustrations and the shortcut list of the last onboarding page.
  virtual std::string accessibility() const;
  virtual std::string privacyAndSecurity() const;
  virtual std::string menuPicture() const;
  virtual std::string applyPreset() const;
  virtual std::string halves() const;

  // First-open dialog.
  virtual std::string moveTitle() const;
  virtual std::string moveText() const;
  virtual std::string moveNote() const;
  virtual std::string moveAndOpen() const;
  virtual std::string dontMove() const;
  virtual std::string moveNoPermission() const;
  virtual std::string moveFailed(std::string_view reason) const;
  virtual std::string showInFinder() const;

  // Setup card of the menu-bar panel.
  virtual std::string setupTitle() const;
  virtual std::string setupNote() const;
  virtual std::string continueSetup() const;
};

}  // namespace mosaro
