/*
 * Assembles the shell's components and loads Qt's own translation. The components start as the
 * minimal set, and the shell's real ones then replace members of it, so a member not assigned here
 * keeps its minimal form. The translation depends on the language list that mosaro_set_language()
 * stores.
 */
#include "Shell/ShellSetup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <filesystem>

#include "Displays/DisplayManager.h"
#include "Displays/KeepAlertDialog.h"
#include "Engine/NativeLog.h"
#include "Engine/PanelTexts.h"
#include "Shell/AppAppearance.h"
#include "Shell/GuardLink.h"
#include "Shell/Hotkeys.h"
#include "Shell/LinkKeys.h"
#include "Shell/MainMenu.h"
#include "Shell/NativeTexts.h"
#include "Shell/Tray.h"
#include "Shell/Updates.h"
#include "platform/defaults/UserDefaults.h"

namespace mosaro::shell {

host::EngineComponents makeShellComponents(platform::Platform& platform, QWidget* window) {
  host::EngineComponents c = host::makeMinimalComponents(platform);
  // A domain file of the user defaults moved aside is told in the log, like the data files.
  defaults::UserDefaults::setNoticeSink([](const std::string& line) { host::debugLog(line); });
  // Made first and under its own type, because the menu keeps a reference to it. Moving the
  // pointer into c.updates later leaves the object where it is, so that reference holds as long as
  // c.updates is not replaced.
  auto updates = std::make_unique<Updates>(platform);
  c.mainMenu = std::make_unique<MainMenu>(platform, *updates, window);
  c.hotkeys = std::make_unique<Hotkeys>(platform);
  c.tray = std::make_unique<Tray>();
  // With the error code a failed read does not throw; the program path is then empty.
  std::error_code failed;
  const std::string program = std::filesystem::read_symlink("/proc/self/exe", failed).string();
  c.linkKeys = std::make_unique<LinkKeys>(host::dataFolder(), program);
  auto& facts = platform.system();
  c.guardLink = std::make_unique<GuardLink>(platform.mainLoop(), facts.bundlePath(), facts.helperPath());
  c.updates = std::move(updates);
  // The dialog gets a lookup, not finished texts, so it can ask for those of the current language.
  c.displays = std::make_unique<displays::DisplayManager>(
      platform, std::make_unique<displays::KeepAlertDialog>([](std::string_view key) { return NativeTexts::text(key); },
                                                            AppAppearance::apply));
  // The panels' texts follow the library's language.
  host::PanelTexts::setSource([](std::string_view key) { return NativeTexts::text(key); });
  return c;
}

void installStandardTranslation(platform::Platform& platform) {
  const std::string domain =
      platform.system().bundleValue(platform::BundleKey::identifier).value_or("app.mosaro.Mosaro");
  const auto value = platform.preferences().value(domain, "AppleLanguages");
  const auto* languages = value ? std::get_if<std::vector<std::string>>(&*value) : nullptr;
  if (!languages || languages->empty()) return;
  // The application owns the translator, which must outlive this function: installTranslator()
  // does not take ownership.
  auto* translator = new QTranslator(QCoreApplication::instance());
  // Only the first language is tried: "ru" gives "qtbase_ru".
  const QString name = QStringLiteral("qtbase_") + QString::fromStdString(languages->front());
  if (translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  } else {
    delete translator;
  }
}

}  // namespace mosaro::shell
