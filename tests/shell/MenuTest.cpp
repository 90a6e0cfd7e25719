/*
 * Drives the menu bar and the language functions through the running engine. Requests go in
 * through mosaro_set_language, and the results are read back from the rebuilt menu, the stored
 * AppleLanguages preference and the events raised. Menu items are found by their visible text, so
 * a lookup must use the language set at that moment. Texts, preferences and environment variables
 * outlive a single table row, so the tests reset or restore them where a later check depends on
 * it.
 */
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QtTest/QTest>

#include "Engine/MosaroInterface.h"
#include "MainWindow.h"
#include "Shell/MainMenu.h"
#include "Shell/NativeTexts.h"
#include "common/Concat.h"
#include "Shell/ShellInterface.h"
#include "ShellFixture.h"

namespace mosaro::shell::testing {
namespace {

using host::JsonValue;
using platform::PreferenceValue;
using Strings = std::vector<std::string>;

// A menu as lines: "title: item | item (shortcut) | - | [disabled item]".
std::string describe(QMenu* menu) {
  std::string out = menu->title().toStdString() + ":";
  for (QAction* action : menu->actions()) {
    std::string item = action->isSeparator() ? "-" : action->text().toStdString();
    // The shortcut is added before the brackets, so a disabled item with one reads "[text
    // (Ctrl+Alt+H)]".
    if (!action->shortcut().isEmpty()) item += " (" + action->shortcut().toString().toStdString() + ")";
    if (!action->isEnabled()) item = "[" + item + "]";
    out += " " + item + " |";
  }
  return out;
}

Strings describe(QMenuBar* bar) {
  Strings menus;
  for (QAction* action : bar->actions()) menus.push_back(describe(action->menu()));
  return menus;
}

// Returns the first exact match, searching the menus from left to right, or null when no item has
// that text.
QAction* item(QMenuBar* bar, const std::string& text) {
  for (QAction* top : bar->actions()) {
    for (QAction* action : top->menu()->actions()) {
      if (action->text().toStdString() == text) return action;
    }
  }
  return nullptr;
}

class MenuTest : public ShellTest {
 protected:
  // The menu is built when the engine starts, so each test body finds it in place.
  MenuTest() { startEngine(); }

  std::optional<PreferenceValue> ownLanguages() {
    return platform->preferences().value("app.mosaro.Mosaro", "AppleLanguages");
  }
};

TEST_F(MenuTest, StartBuildsTheRussianMenuWithoutUpdateItemWhenUpdatesAreOff) {
  EXPECT_EQ(describe(menu().bar()),
            (Strings{"Mosaro: О программе Mosaro | - | Настройки… (Ctrl+,) | - | Скрыть Mosaro (Ctrl+H) | "
                     "[Скрыть остальные (Ctrl+Alt+H)] | [Показать все] | - | Завершить Mosaro (Ctrl+Q) |",
                     "Правка: Отменить (Ctrl+Z) | Повторить (Ctrl+Shift+Z) | - | Вырезать (Ctrl+X) | "
                     "Скопировать (Ctrl+C) | Вставить (Ctrl+V) | Выбрать все (Ctrl+A) |",
                     "Окно: Свернуть (Ctrl+M) |"}));
  // Never drawn over the library's interface.
  window.show();
  EXPECT_FALSE(menu().bar()->isVisible());
}

TEST_F(MenuTest, LanguageRequestsSetTextsAndTheStoredLanguage) {
  struct Row {
    const char* name;
    const char* json;
    std::string quit, about;
    // With nullopt the stored language must be gone after the request, not merely unchanged.
    std::optional<std::string> stored;
  };
  const std::string ruQuit = "Завершить Mosaro", ruAbout = "О программе Mosaro";
  // Texts and language are judged apart: in the second row the number 3 voids the whole texts
  // object, so quit stays Russian, yet "en" is still stored.
  const Row rows[] = {
      {"only quit, no apple", R"({"texts": {"quit": "Quit Mosaro"}})", "Quit Mosaro", ruAbout, std::nullopt},
      {"one number voids all texts", R"({"texts": {"quit": "Quit", "about": 3}, "apple": "en"})", ruQuit, ruAbout, "en"},
      {"unknown keys ignored", R"({"texts": {"about": "About", "bogus": "x"}, "apple": "ru"})", ruQuit, "About", "ru"},
      {"texts not an object", R"({"texts": ["quit"], "apple": "en"})", ruQuit, ruAbout, "en"},
      {"apple null", R"({"texts": {}, "apple": null})", ruQuit, ruAbout, std::nullopt},
      {"apple a number", R"({"apple": 1})", ruQuit, ruAbout, std::nullopt},
      {"not JSON", "{texts", ruQuit, ruAbout, std::nullopt},
      {"an array", R"(["quit"])", ruQuit, ruAbout, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A request keeps the texts it does not name, so without this reset one row's texts would show
    // in the next.
    NativeTexts::reset();
    // Seeding "de" lets the rows without a usable "apple" prove that the request removes the
    // stored value.
    platform->preferences().setValue("app.mosaro.Mosaro", "AppleLanguages", Strings{"de"});
    mosaro_set_language(row.json);
    EXPECT_NE(item(menu().bar(), row.quit), nullptr);
    EXPECT_NE(item(menu().bar(), row.about), nullptr);
    const auto stored = ownLanguages();
    if (row.stored) {
      EXPECT_EQ(stored, PreferenceValue(Strings{*row.stored}));
    } else {
      EXPECT_FALSE(stored.has_value());
    }
  }
  mosaro_set_language(nullptr);
  EXPECT_FALSE(ownLanguages().has_value());
}

TEST_F(MenuTest, AllTwentyOneTextsReachTheMenuAndAMissingKeyKeepsTheCurrentText) {
  JsonValue texts = JsonValue::object();
  // Each text is its own key in angle brackets, so a text that lands on the wrong item shows up in
  // the comparison.
  for (std::string_view key : NativeTexts::kKeys) texts[std::string(key)] = mosaro::text::concat("<", key, ">");
  mosaro_set_language(JsonValue{{"texts", texts}, {"apple", "en"}}.dump().c_str());
  // Only quit changes, from "<quit>" to "Quit"; the other texts of the first request must survive.
  mosaro_set_language(R"({"texts": {"quit": "Quit"}})");
  const Strings menus = describe(menu().bar());
  EXPECT_EQ(menus[0],
            "Mosaro: <about> | - | <settings> (Ctrl+,) | - | <hide> (Ctrl+H) | [<hideOthers> (Ctrl+Alt+H)] | "
            "[<showAll>] | - | Quit (Ctrl+Q) |");
  EXPECT_EQ(menus[1], "<edit>: <undo> (Ctrl+Z) | <redo> (Ctrl+Shift+Z) | - | <cut> (Ctrl+X) | <copy> (Ctrl+C) | "
                      "<paste> (Ctrl+V) | <selectAll> (Ctrl+A) |");
  EXPECT_EQ(menus[2], "<window>: <minimize> (Ctrl+M) |");
  // This text has no menu item, so it is read from NativeTexts directly.
  EXPECT_EQ(NativeTexts::text("close"), "<close>");
}

TEST_F(MenuTest, ShortcutsWorkOnTheWindowOnceEachAfterRebuilds) {
  // Each request rebuilds the menu. If the old actions stayed on the window, Qt would find two
  // with the same shortcut, call it ambiguous and trigger neither.
  mosaro_set_language(R"({"texts": {"quit": "Quit"}})");
  mosaro_set_language(R"({"texts": {"quit": "Quit"}})");
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Discards the events raised so far, since the next check compares the whole list.
  events();
  QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
  EXPECT_EQ(events(), (std::vector<JsonValue>{{{"type", "menu"}, {"id", "settings"}}}));
  QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(calls, Strings{"loop ends"});
  QTest::keyClick(&window, Qt::Key_M, Qt::ControlModifier);
  EXPECT_TRUE(window.isMinimized());
}

// Minimize and Hide minimized the panel, which has no button and no taskbar entry to come back from: with the
// pointer still on the tray icon, the icon's clicks then toggled a panel that stayed minimized. Minimize also
// did what the grey button of the start-up dialog refuses.
TEST_F(MenuTest, MinimizeAndHideActAsTheWindowsOwnButtonsAndEscDo) {
  using Mode = host::MainWindow::Mode;
  // The modes need a MainWindow, so the test puts a second menu over its own one. The menu is
  // declared after the window it points to and is therefore destroyed first.
  host::MainWindow main(platform);
  MainMenu own(*platform, *engine->updates, &main);
  own.install();
  struct Row {
    const char* item;
    Mode mode;
    bool minimized;
    Mode after;
  };
  // Minimize acts in the editor alone. Hide minimizes the editor, which can come back from the
  // taskbar, but sends the panel to mode hidden; the dialog ignores both.
  const Row rows[] = {
      {"Свернуть", Mode::dialog, false, Mode::dialog},
      {"Свернуть", Mode::panel, false, Mode::panel},
      {"Свернуть", Mode::editor, true, Mode::editor},
      {"Скрыть Mosaro", Mode::dialog, false, Mode::dialog},
      {"Скрыть Mosaro", Mode::panel, false, Mode::hidden},
      {"Скрыть Mosaro", Mode::editor, true, Mode::editor},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.item) + " in mode " + std::to_string(static_cast<int>(row.mode)));
    main.setMode(row.mode);
    QAction* action = item(own.bar(), row.item);
    ASSERT_NE(action, nullptr);
    action->trigger();
    EXPECT_EQ(main.isMinimized(), row.minimized);
    EXPECT_EQ(main.mode(), row.after);
    main.setMode(Mode::hidden);
    // The editor rows leave the window minimized; clearing that keeps it out of the next row's
    // check.
    main.setWindowState(Qt::WindowNoState);
  }
}

TEST_F(MenuTest, EditItemsActOnTheFocusedTextField) {
  auto* field = new QLineEdit(&window);
  field->setText("tiles");
  window.show();
  // The edit items look for the focused field, and a widget gets the focus only in an active
  // window.
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  field->setFocus();
  item(menu().bar(), "Выбрать все")->trigger();
  EXPECT_EQ(field->selectedText(), "tiles");
  item(menu().bar(), "Вырезать")->trigger();
  EXPECT_EQ(field->text(), "");
  // Cut is one undo step, so a single undo brings the whole text back.
  item(menu().bar(), "Отменить")->trigger();
  EXPECT_EQ(field->text(), "tiles");
}

TEST_F(MenuTest, SystemLanguagesComeFromTheGlobalDomainWhileItHoldsAList) {
  // The returned text is the caller's to release, through mosaro_free and only after it has been
  // parsed.
  auto answer = [] {
    char* text = mosaro_system_languages();
    const JsonValue list = JsonValue::parse(text);
    mosaro_free(text);
    return list;
  };
  // "de" occurs in neither global value below, so an answer of "de" can only come from the locale.
  setenv("LANGUAGE", "de", 1);
  const JsonValue locale = JsonValue::parse(R"(["de"])");

  auto& preferences = platform->preferences();
  preferences.setValue(platform::PreferenceDomain::global, "AppleLanguages", Strings{"ru-RU", "en"});
  // The program's own language must not leak into the answer, which stays the global list.
  mosaro_set_language(R"({"apple": "en"})");
  EXPECT_EQ(answer(), JsonValue::parse(R"(["ru-RU", "en"])"));
  // A plain string is not a list, so the answer falls back to the locale just as it does with no
  // value.
  preferences.setValue(platform::PreferenceDomain::global, "AppleLanguages", std::string("ru"));
  EXPECT_EQ(answer(), locale);
  preferences.removeValue(platform::PreferenceDomain::global, "AppleLanguages");
  EXPECT_EQ(answer(), locale);
  unsetenv("LANGUAGE");
}

TEST_F(MenuTest, WithoutTheGlobalListTheLocaleVariablesTellTheLanguages) {
  struct Row {
    // Null means the variable is unset for that row.
    const char *language, *lcAll, *lcMessages, *lang;
    Strings codes;
  };
  // LANGUAGE outweighs LC_ALL, then come LC_MESSAGES and LANG. "de_DE:fr" splits at the colon and
  // gives "de-DE" and "fr"; "::ru" skips its empty entries; "en_GB.UTF-8@euro" loses its charset
  // and modifier.
  const Row rows[] = {
      {"de_DE:fr", "ru_RU.UTF-8", nullptr, nullptr, {"de-DE", "fr"}},
      {"::ru", "en_GB.UTF-8", nullptr, nullptr, {"ru"}},
      {"", "ru_RU.UTF-8", "en_GB.UTF-8", "fr_FR.UTF-8", {"ru-RU"}},
      {nullptr, nullptr, "en_GB.UTF-8@euro", "fr_FR.UTF-8", {"en-GB"}},
      {nullptr, nullptr, nullptr, "fr_FR.UTF-8", {"fr-FR"}},
      // The C and POSIX locales give untranslated, that is English, messages.
      {nullptr, nullptr, nullptr, "C.UTF-8", {"en"}},
      {nullptr, "POSIX", nullptr, "ru_RU.UTF-8", {"en"}},
      {"C", "ru_RU.UTF-8", nullptr, nullptr, {"en"}},
      {nullptr, nullptr, nullptr, nullptr, {"en"}},
  };
  const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  // Copies are kept because setenv may invalidate the pointers getenv returned, and nullopt
  // remembers that a variable was unset.
  std::vector<std::optional<std::string>> saved;
  for (const char* name : names) saved.push_back(std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
  const auto set = [](const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  for (const Row& row : rows) {
    set("LANGUAGE", row.language);
    set("LC_ALL", row.lcAll);
    set("LC_MESSAGES", row.lcMessages);
    set("LANG", row.lang);
    char* text = mosaro_system_languages();
    EXPECT_EQ(JsonValue::parse(text), JsonValue(row.codes)) << text;
    mosaro_free(text);
  }
  // Puts the environment back for the tests that follow in this process. The loop above uses
  // EXPECT, so a failed row still reaches this line.
  for (std::size_t i = 0; i < saved.size(); ++i) set(names[i], saved[i] ? saved[i]->c_str() : nullptr);
}

}  // namespace
}  // namespace mosaro::shell::testing
