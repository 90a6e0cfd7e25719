/*
 * Declares the English table as a set of overrides without any data of its own, so a single
 * constant object can serve all callers. Code reaches it as an AccountTexts, and the virtual call
 * selects the English wording. The base methods are not pure, so a text added there but forgotten
 * here still compiles and appears in Russian. `override` guards the other direction: if a base
 * signature changes, the build fails instead of leaving an unused method.
 */
#pragma once

#include "strings/AccountTexts.h"

namespace mosaro {

// The onboarding and first-open texts in English; every entry is overridden.
class EnglishAccountTexts final : public AccountTexts {
 public:
  // Being constexpr, it allows the table to be a `constinit` object, ready before any dynamic
  // initialisation runs. Copying is already ruled out by the deleted copy operations of the base.
  constexpr EnglishAccountTexts() = default;

  // Onboarding pages.
  std::string welcomeTitle() const override;
  std::string welcomeText() const override;
  std::string accessStepTitle() const override;
  std::string accessStepText() const override;
  std::string openSystemSettings() const override;
  std::string waitingPermission() const override;
  std::string granted() const override;
  std::string recordTitle() const override;
  std::string recordText() const override;
  std::string recordNotGranted() const override;
  std::string recordRestartNote() const override;
  std::string presetTitle() const override;
  std::string smart() const override;
  std::string smartSub() const override;
  std::string smartNote() const override;
  // The underscore is needed because `template` is a keyword.
  std::string template_() const override;
  std::string templateSub() const override;
  std::string templateNote() const override;
  std::string draw() const override;
  std::string drawSub() const override;
  std::string drawNote() const override;
  std::string gesturesTitle() const override;
  std::string gesturesText() const override;
  std::string optionDrag() const override;
  std::string optionDragNote() const override;
  std::string divider() const override;
  std::string dividerNote() const override;
  std::string stack() const override;
  std::string stackNote() const override;
  std::string doneTitle() const override;
  std::string doneText() const override;
  std::string launchAtLogin() const override;

  // Onboarding footer buttons and step counter.
  std::string start() const override;
  std::string back() const override;
  std::string next() const override;
  std::string skip() const override;
  std::string arrange() const override;
  std::string openEditor() const override;
  std::string finish() const override;
  // Takes the numbers separately, so each language decides on its own word order around them.
  std::string stepOf(int n, int total) const override;

  // Illustrations and the shortcut list of the last onboarding page.
  std::string accessibility() const override;
  std::string privacyAndSecurity() const override;
  std::string menuPicture() const override;
  std::string applyPreset() const override;
  std::string halves() const override;

  // First-open dialog.
  std::string moveTitle() const override;
  std::string moveText() const override;
  std::string moveNote() const override;
  std::string moveAndOpen() const override;
  std::string dontMove() const override;
  std::string moveNoPermission() const override;
  // `reason` is only borrowed for the call; the returned string owns its characters, so the caller
  // may release the source afterwards.
  std::string moveFailed(std::string_view reason) const override;
  std::string showInFinder() const override;

  // Setup card of the menu-bar panel.
  std::string setupTitle() const override;
  std::string setupNote() const override;
  // Kept apart from next(), although both now read the same.
  std::string continueSetup() const override;
};

}  // namespace mosaro
