/*
 * Covers how a language is chosen, how the current text tables follow it, which texts go to the
 * host, and how UTC is turned into local time. Two pieces of state belong to the whole process
 * here: the current tables and the TZ variable. The CurrentTables fixture and the TimeZone class
 * each put theirs back when a test ends, so the tests do not depend on the order they run in.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "strings/CurrentTexts.h"
#include "strings/HostTexts.h"
#include "strings/Language.h"
#include "strings/LocalTime.h"

namespace mosaro {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// A fixed setting wins over whatever the system reports. With the system setting only the first
// reported language counts: Russian, with or without a region, gives Russian, and other languages
// give English. An empty list gives Russian, not English.
TEST(LanguageResolution, FollowsTheSettingOrTheFirstPreferredSystemLanguage) {
  struct Case {
    const char* name;
    AppLanguage setting;
    std::vector<std::string> preferred;
    Language expected;
  };
  const std::vector<Case> cases = {
      {"system, Russian first", AppLanguage::system, {"ru-RU", "en-US"}, Language::russian},
      {"system, bare ru", AppLanguage::system, {"ru"}, Language::russian},
      {"system, British English", AppLanguage::system, {"en-GB"}, Language::english},
      {"system, Ukrainian", AppLanguage::system, {"uk"}, Language::english},
      {"system, German", AppLanguage::system, {"de"}, Language::english},
      {"system, only the first counts", AppLanguage::system, {"en-US", "ru-RU"}, Language::english},
      {"system, none reported", AppLanguage::system, {}, Language::russian},
      {"english over a Russian system", AppLanguage::english, {"ru-RU"}, Language::english},
      {"english with nothing reported", AppLanguage::english, {}, Language::english},
      {"russian over an English system", AppLanguage::russian, {"en-US"}, Language::russian},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(resolveLanguage(row.setting, row.preferred), row.expected) << row.name;
  }
}

TEST(LanguageResolution, NamesAreWrittenInTheirOwnLanguage) {
  EXPECT_EQ(languageName(Language::russian), "Русский");
  EXPECT_EQ(languageName(Language::english), "English");
}

class CurrentTables : public ::testing::Test {
 protected:
  // Runs after a failed test too, so the next one again starts from the Russian tables that
  // StartRussian expects.
  void TearDown() override { useLanguage(Language::russian); }
};

TEST_F(CurrentTables, StartRussian) {
  // Compares addresses: the current pointer must refer to the very table that textsFor returns,
  // not to a copy with equal texts.
  EXPECT_EQ(_texts, &textsFor(Language::russian));
  EXPECT_EQ(_accountTexts, &accountTextsFor(Language::russian));
  EXPECT_EQ(texts().newPresetName(), "Новый пресет");
  EXPECT_EQ(accountTexts().stepOf(2, 6), "Шаг 2 из 6");
}

TEST_F(CurrentTables, SwitchTogetherAndOnlyTextsReadAfterwardsChange) {
  // Kept as a string of its own, which shows that a text already read does not change with the
  // language.
  const std::string before = texts().newPresetName();
  useLanguage(Language::english);
  EXPECT_EQ(before, "Новый пресет");
  EXPECT_EQ(texts().newPresetName(), "New Preset");
  EXPECT_EQ(accountTexts().stepOf(2, 6), "Step 2 of 6");
  EXPECT_EQ(texts().deletesIn(3), "Deleted in 3 days");

  useLanguage(Language::russian);
  EXPECT_EQ(texts().newPresetName(), "Новый пресет");
  EXPECT_EQ(accountTexts().continueSetup(), "Продолжить");
}

// A second switch to the same language must leave both pointers on the English tables, without
// toggling back.
TEST_F(CurrentTables, SwitchingToTheLanguageInForceChangesNothing) {
  useLanguage(Language::english);
  useLanguage(Language::english);
  EXPECT_EQ(_texts, &textsFor(Language::english));
  EXPECT_EQ(_accountTexts, &accountTextsFor(Language::english));
}

// The host shows these before the library first sends them, so its defaults must equal the Russian table.
TEST(HostTexts, AreTheTwentyOneMenuAndAlertTextsInTheHostsOrder) {
  const std::vector<std::pair<std::string, std::string>> russian = {
      {"quit", "Завершить Mosaro"},
      {"close", "Закрыть"},
      {"builtInOffAlert", "Экран ноутбука выключен"},
      {"builtInOffAlertNote",
       "Оставить так, когда подключён монитор? Если не ответить за 15 секунд, экран включится обратно."},
      {"leaveItSo", "Оставить"},
      {"turnBackOn", "Включить обратно"},
      {"about", "О программе Mosaro"},
      {"checkForUpdates", "Проверить обновления…"},
      {"settings", "Настройки…"},
      {"hide", "Скрыть Mosaro"},
      {"hideOthers", "Скрыть остальные"},
      {"showAll", "Показать все"},
      {"edit", "Правка"},
      {"undo", "Отменить"},
      {"redo", "Повторить"},
      {"cut", "Вырезать"},
      {"copy", "Скопировать"},
      {"paste", "Вставить"},
      {"selectAll", "Выбрать все"},
      {"window", "Окно"},
      {"minimize", "Свернуть"},
      {"zoom", "На весь экран"},
  };
  // Vector equality checks keys, texts and order together, so moving an entry fails the test as
  // surely as rewording it.
  EXPECT_EQ(hostTexts(textsFor(Language::russian)), russian);

  const std::vector<std::pair<std::string, std::string>> english = {
      {"quit", "Quit Mosaro"},
      {"close", "Close"},
      {"builtInOffAlert", "Laptop screen turned off"},
      {"builtInOffAlertNote",
       "Keep it this way while a monitor is connected? Without an answer in 15 seconds, the screen turns back on."},
      {"leaveItSo", "Keep"},
      {"turnBackOn", "Turn Back On"},
      {"about", "About Mosaro"},
      {"checkForUpdates", "Check for Updates…"},
      {"settings", "Settings…"},
      {"hide", "Hide Mosaro"},
      {"hideOthers", "Hide Others"},
      {"showAll", "Show All"},
      {"edit", "Edit"},
      {"undo", "Undo"},
      {"redo", "Redo"},
      {"cut", "Cut"},
      {"copy", "Copy"},
      {"paste", "Paste"},
      {"selectAll", "Select All"},
      {"window", "Window"},
      {"minimize", "Minimize"},
      {"zoom", "Fill screen"},
  };
  EXPECT_EQ(hostTexts(textsFor(Language::english)), english);
}

// Sets the process's time zone for one test and puts the old one back.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    // The old value is copied, because the pointer from getenv may become invalid once setenv
    // changes the variable.
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    // The C library reads TZ again here; setting the variable alone need not affect local time
    // conversions.
    tzset();
  }
  ~TimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      // A variable that was not set before is removed again rather than left empty, since the two
      // can mean different zones.
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Has no value when TZ was unset at construction.
  std::optional<std::string> old_;
};

TEST(LocalTime, ShiftsByTheZoneInForceAtThatMoment) {
  // Central European rules written out, so the test needs no zone database.
  const TimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const sys_days winterDay{2026y / January / 5};
  const sys_days summerDay{2026y / July / 6};
  EXPECT_EQ(toLocalTime(winterDay + 8h + 7min + 30s), local_days{2026y / January / 5} + 9h + 7min + 30s);
  // Summer adds two hours, so 22:30 UTC on 6 July becomes 0:30 on 7 July. The date has to move
  // with the hour, and the clock text below shows the new weekday as well.
  EXPECT_EQ(toLocalTime(summerDay + 22h + 30min), local_days{2026y / July / 7} + 0h + 30min);
  EXPECT_EQ(textsFor(Language::english).menuBarClock(toLocalTime(summerDay + 22h + 30min)),
            "Tue Jul 7 12:30 AM");
}

TEST(LocalTime, FollowsAZoneChangedWhileRunning) {
  const TimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const sys_days day{2026y / January / 5};
  // The first conversion puts the old zone in use, so a result cached from it would show up after
  // the change.
  EXPECT_EQ(toLocalTime(day + 8h), local_days{2026y / January / 5} + 9h);
  setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);  // changed by the user, no tzset in between
  // Five hours behind UTC in January: 8:00 becomes 3:00. The destructor of zone still restores the
  // value from before the test, as it was saved before either change.
  EXPECT_EQ(toLocalTime(day + 8h), local_days{2026y / January / 5} + 3h);
}

}  // namespace
}  // namespace mosaro
