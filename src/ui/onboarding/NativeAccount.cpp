/*
 * Runs host functions for the start-up dialogs and turns the MissingHostFunction that a call can
 * throw into a fallback answer, logging each missing name once through the shared reported_ set.
 */
#include "ui/onboarding/NativeAccount.h"

#include <QDebug>


namespace mosaro::ui {

NativeAccount::NativeAccount(SymbolLookup lookup) : lookup_(lookup) {}

void NativeAccount::missing(const MissingHostFunction& error) {
  if (reported_.insert(error.name()).second) {
    qDebug().noquote() << QString::fromStdString("Mosaro: " + std::string(error.what()));
  }
}

std::optional<std::string> NativeAccount::take(char* pointer) {
  if (!pointer) return std::nullopt;
  // Copied before free_ releases the host's buffer; the copy is returned even when free_ is
  // missing.
  std::string text(pointer);
  try {
    free_(pointer);
  } catch (const MissingHostFunction& error) {
    missing(error);
  }
  return text;
}

std::optional<std::string> NativeAccount::diskImageApp() {
  try {
    return take(diskImageApp_());
  } catch (const MissingHostFunction& error) {
    missing(error);
    return std::nullopt;
  }
}

std::optional<std::string> NativeAccount::moveToApplications() {
  try {
    return take(moveToApplications_());
  } catch (const MissingHostFunction& error) {
    missing(error);
    // None would mean a successful move, so the error's text is returned as the reason.
    return std::string(error.what());
  }
}

void NativeAccount::revealInFinder(const std::string& path) {
  try {
    revealInFinder_(path.c_str());
  } catch (const MissingHostFunction& error) {
    missing(error);
  }
}

void NativeAccount::setDialogSize(double width, double height) {
  try {
    setDialogSize_(width, height);
  } catch (const MissingHostFunction& error) {
    missing(error);
  }
}

}  // namespace mosaro::ui
