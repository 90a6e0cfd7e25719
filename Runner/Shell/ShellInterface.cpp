// The C functions of the shell: quitting, the native texts and languages, update checks, hot keys and
// the menu-bar item's menu.
#include "Shell/ShellInterface.h"

#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>

#include "Engine/CInterfaceSupport.h"
#include "Engine/NativeLog.h"
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "Shell/AppDelegate.h"
#include "Shell/AppMover.h"
#include "Shell/NativeTexts.h"

using mosaro::host::JsonValue;
using mosaro::host::MosaroEngine;
namespace ci = mosaro::host::cinterface;
namespace NativeTexts = mosaro::shell::NativeTexts;

namespace {

// installStandardTranslation() reads the same key at a later start, so the two spellings must stay
// equal.
constexpr const char* kLanguagesKey = "AppleLanguages";
constexpr const char* kDefaultDomain = "app.mosaro.Mosaro";

// The preference domain the chosen language is kept in. installStandardTranslation() works it out
// the same way, fallback included; if the two differed, the stored language would not be found.
std::string ownDomain(MosaroEngine& engine) {
  return engine.platform().system().bundleValue(mosaro::platform::BundleKey::identifier).value_or(kDefaultDomain);
}

// The texts when every value is a string; one value of another type voids them all.
std::map<std::string, std::string> textsOf(const JsonValue& request) {
  std::map<std::string, std::string> texts;
  const auto member = request.find("texts");
  // An empty map is harmless to the caller: NativeTexts::set() then keeps every current text.
  if (member == request.end() || !member->is_object()) return texts;
  for (const auto& [key, value] : member->items()) {
    if (!value.is_string()) return {};
    texts[key] = value.get<std::string>();
  }
  return texts;
}

// "ru_RU.UTF-8" -> "ru-RU". The C and POSIX locales ("C.UTF-8" too) speak untranslated messages, which
// are English.
std::string languageCode(std::string locale) {
  // Cuts the encoding and the modifier, whichever comes first: "de_DE.UTF-8@euro" becomes "de_DE".
  // This has to come before the comparison below, or "C.UTF-8" would not be known as "C".
  if (const auto cut = locale.find_first_of(".@"); cut != std::string::npos) locale.resize(cut);
  if (locale == "C" || locale == "POSIX") return "en";
  for (char& c : locale) {
    if (c == '_') c = '-';
  }
  return locale;
}

// The session's preferred languages as the locale variables give them: LANGUAGE (a list), else the first
// of LC_ALL, LC_MESSAGES and LANG that is set; with none of them the process runs in the C locale. Read
// afresh each time (Qt's system locale is read once).
std::vector<std::string> localeLanguages() {
  std::vector<std::string> codes;
  if (const char* list = std::getenv("LANGUAGE"); list && *list) {
    std::string rest = list;
    while (!rest.empty()) {
      const auto colon = rest.find(':');
      // For "de_DE:en" the first round adds "de-DE" and leaves "en"; the second finds no colon, so
      // substr() takes all that is left and the loop ends. Empty entries, as in "de::en", are
      // skipped.
      if (std::string code = languageCode(rest.substr(0, colon)); !code.empty()) codes.push_back(code);
      rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    }
    // A list of nothing but colons gives no code and counts as unset, so the other variables are
    // asked.
    if (!codes.empty()) return codes;
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    // A value that is cut down to nothing, such as ".UTF-8", gives way to the next variable.
    if (std::string code = languageCode(value); !code.empty()) return {code};
  }
  return {languageCode("C")};
}

// The menu as the library describes it: an array of objects, else nothing at all; members of another
// type take their defaults.
std::vector<mosaro::host::TrayMenuItem> trayMenuOf(const char* json) {
  std::vector<mosaro::host::TrayMenuItem> items;
  const JsonValue list = ci::readJsonArray(json);
  for (const JsonValue& entry : list) {
    if (!entry.is_object()) return {};
    // The two readers below treat a missing member and one of the wrong type alike, so one odd
    // member costs its own value and not the menu.
    const auto flag = [&](const char* name, bool fallback) {
      const auto it = entry.find(name);
      return it != entry.end() && it->is_boolean() ? it->get<bool>() : fallback;
    };
    const auto text = [&](const char* name) -> std::optional<std::string> {
      const auto it = entry.find(name);
      return it != entry.end() && it->is_string() ? std::optional(it->get<std::string>()) : std::nullopt;
    };
    mosaro::host::TrayMenuItem item;
    item.separator = flag("separator", false);
    item.title = text("title").value_or("");
    item.key = text("key").value_or("");
    if (const auto mods = entry.find("mods"); mods != entry.end() && mods->is_array()) {
      // A modifier that is not a string is dropped alone; the others keep their order.
      for (const JsonValue& mod : *mods) {
        if (mod.is_string()) item.mods.push_back(mod.get<std::string>());
      }
    }
    // Stays optional, unlike title and key: an item without an id can be told from one whose id is
    // "".
    item.id = text("id");
    item.enabled = flag("enabled", true);
    item.checked = flag("checked", false);
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace

extern "C" {

// Needs no answer from the main thread, so the request is only posted.
void mosaro_quit() {
  ci::withEngine("mosaro_quit", [](MosaroEngine& engine) {
    ci::posted(engine, [](MosaroEngine&) { mosaro::shell::requestQuit(); });
  });
}

// The JSON is read before the switch to the main thread, where texts, menu and preference then
// change in one go.
void mosaro_set_language(const char* json) {
  ci::withEngine("mosaro_set_language", [&](MosaroEngine& engine) {
    const JsonValue request = ci::readJsonObject(json);
    const auto texts = textsOf(request);
    const auto apple = request.find("apple");
    const std::optional<std::string> language =
        apple != request.end() && apple->is_string() ? std::optional(apple->get<std::string>()) : std::nullopt;
    ci::onMain(engine, [&] {
      // The texts go in first, because install() builds the menu from the texts current at that
      // moment.
      NativeTexts::set(texts);
      if (engine.mainMenu) engine.mainMenu->install();
      auto& preferences = engine.platform().preferences();
      // A request without a string "apple" takes the stored choice away. A choice is stored as a
      // list of one, since the reader at start expects a list of strings and takes its first.
      if (language) {
        preferences.setValue(ownDomain(engine), kLanguagesKey, std::vector<std::string>{*language});
      } else {
        preferences.removeValue(ownDomain(engine), kLanguagesKey);
      }
    });
  });
}

// Answers a JSON array of language codes: the global preference where it is a list of strings,
// else the locale variables. It does without withEngine() because it has an answer even when no
// engine exists. Exceptions are caught here, as none may cross into a C caller; they become null.
char* mosaro_system_languages() {
  try {
    std::vector<std::string> languages;
    // Kept apart from the list's emptiness: an empty list found in the preferences is answered as
    // it is, without asking the locale.
    bool fromDomain = false;
    if (const auto engine = MosaroEngine::shared()) {
      const auto value =
          engine->platform().preferences().value(mosaro::platform::PreferenceDomain::global, kLanguagesKey);
      if (const auto* list = value ? std::get_if<std::vector<std::string>>(&*value) : nullptr) {
        languages = *list;
        fromDomain = true;
      }
    }
    if (!fromDomain) languages = localeLanguages();
    JsonValue list = JsonValue::array();
    for (const std::string& language : languages) list.push_back(language);
    return mosaro::host::jsonString(list);
  } catch (...) {
    return nullptr;
  }
}

void mosaro_check_for_updates() {
  ci::withEngine("mosaro_check_for_updates", [](MosaroEngine& engine) {
    ci::onMain(engine, [&] {
      if (engine.updates) engine.updates->checkNow();
    });
  });
}

// The caller needs the outcome, so this goes through onMain(), which hands back the lambda's
// result, and not through posted(). An engine without a hot-key component answers false.
bool mosaro_register_hotkey(int32_t id, int32_t keyCode, int32_t modifiers) {
  return ci::withEngine("mosaro_register_hotkey", false, [&](MosaroEngine& engine) {
    return ci::onMain(engine, [&] { return engine.hotkeys && engine.hotkeys->registerHotkey(id, keyCode, modifiers); });
  });
}

void mosaro_unregister_hotkeys() {
  ci::withEngine("mosaro_unregister_hotkeys", [](MosaroEngine& engine) {
    ci::onMain(engine, [&] {
      if (engine.hotkeys) engine.hotkeys->unregisterAll();
    });
  });
}

void mosaro_set_tray_menu(const char* json) {
  ci::withEngine("mosaro_set_tray_menu", [&](MosaroEngine& engine) {
    // Parsed before the switch to the main thread, then moved into the tray. A menu that
    // trayMenuOf() voids still arrives, as an empty list, and so takes the place of the earlier
    // one.
    auto items = trayMenuOf(json);
    ci::onMain(engine, [&] {
      if (engine.tray) engine.tray->setMenu(std::move(items));
    });
  });
}

// Needs no engine. If the path cannot be put together or copied, the caller gets an empty text in
// its place.
char* mosaro_command_path() {
  try {
    if (char* path = mosaro::host::copyText(mosaro::host::dataFolder() + "/mosaro")) return path;
  } catch (...) {
  }
  return mosaro::host::copyText("");
}

// Null when diskImage() finds none. Unlike the move below, this runs on the caller's own thread.
char* mosaro_disk_image_app() {
  return ci::withEngine("mosaro_disk_image_app", static_cast<char*>(nullptr), [](MosaroEngine& engine) {
    const auto image =
        mosaro::shell::AppMover(mosaro::shell::AppMover::current(engine.platform().system())).diskImage();
    return image ? mosaro::host::copyText(*image) : nullptr;
  });
}

char* mosaro_move_to_applications() {
  return ci::withEngine("mosaro_move_to_applications", static_cast<char*>(nullptr), [](MosaroEngine& engine) {
    // The optional is carried back from the main thread and copied for the caller only here; no
    // value becomes null.
    const auto answer = ci::onMain(engine, [&] {
      return mosaro::shell::AppMover(mosaro::shell::AppMover::current(engine.platform().system())).moveToApplications();
    });
    return answer ? mosaro::host::copyText(*answer) : nullptr;
  });
}

void mosaro_reveal_in_finder(const char* path) {
  if (!path) return;
  ci::withEngine("mosaro_reveal_in_finder", [&](MosaroEngine& engine) {
    // The lambda below holds its own copy of the path, since the caller's pointer may be gone by
    // the time posted work runs.
    const QString item = QString::fromStdString(ci::readText(path));
    ci::posted(engine, [item](MosaroEngine&) {
      // The file manager selects the item where it offers that; else its folder opens.
      QDBusMessage show = QDBusMessage::createMethodCall(
          QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
          QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
      show << QStringList{QUrl::fromLocalFile(item).toString(QUrl::FullyEncoded)} << QString();
      // Blocks for at most two seconds. An error or a late answer counts as no file manager, and
      // the folder is opened instead.
      const QDBusMessage reply = QDBusConnection::sessionBus().call(show, QDBus::Block, 2000);
      if (reply.type() == QDBusMessage::ReplyMessage) return;
      // absolutePath() leaves the last part off: for "/home/u/a.txt" it opens "/home/u".
      QProcess::startDetached(QStringLiteral("xdg-open"), {QFileInfo(item).absolutePath()});
    });
  });
}

}  // extern "C"
