/*
 * Compares texts that take arguments, character by character, in Russian and English. A row holds
 * one call with its arguments fixed inside a function of the table, and expectBoth runs that call
 * against both tables, so the two languages are compared for the same input. The clock helper
 * builds such rows from a local time. Day counts, the key placeholder and the onboarding texts are
 * checked directly where a row of this kind does not fit.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "strings/AccountTexts.h"
#include "strings/CurrentTexts.h"
#include "strings/Texts.h"

namespace mosaro {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// The table is a parameter of format rather than captured, which is what allows one row to be read
// from both languages. The expected strings are complete texts, so a changed quotation mark, dash
// or full stop fails the row.
struct FormattedCase {
  std::string name;
  std::function<std::string(const Texts&)> format;
  std::string russian;
  std::string english;
};

// Uses EXPECT, so one wrong text does not hide the rows after it, and the trace adds the row's
// name to each failure.
void expectBoth(const std::vector<FormattedCase>& cases) {
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.format(textsFor(Language::russian)), row.russian);
    EXPECT_EQ(row.format(textsFor(Language::english)), row.english);
  }
}

// Several rows pin down more than the wording. 3440 × 1440 must appear without digit grouping, -1
// keeps its sign, a dash given as a size passes through as it is, and 12 hours 0 minutes still
// shows the zero. The flag of savedInPreset chooses between tiles and sizes, and updateReadyNote
// ends with a full stop while updateTitle does not. Names stand in «» in Russian and in “” in
// English.
TEST(FormattedTexts, FillTheirArgumentsBetweenTheFixedPieces) {
  expectBoth({
      {"update menu item", [](const Texts& t) { return t.menuInstallUpdate("2.1"); },
       "Установить версию 2.1…", "Install Version 2.1…"},
      {"new tiles kept", [](const Texts& t) { return t.savedInPreset("Work", true); },
       "Новые плитки сохранятся в пресете «Work».", "The new tiles will be saved in the “Work” preset."},
      {"new sizes kept", [](const Texts& t) { return t.savedInPreset("Work", false); },
       "Новые размеры сохранятся в пресете «Work».", "The new sizes will be saved in the “Work” preset."},
      {"new preset", [](const Texts& t) { return t.newPresetTitle("Work"); },
       "Новый пресет «Work»", "New preset “Work”"},
      {"monitor connected", [](const Texts& t) { return t.connectedTitle("DELL U2720Q"); },
       "Подключён «DELL U2720Q»", "“DELL U2720Q” connected"},
      {"other mode title", [](const Texts& t) { return t.otherModeTitle("DELL U2720Q"); },
       "«DELL U2720Q» подключён в другом режиме", "“DELL U2720Q” connected in another mode"},
      {"hint counter", [](const Texts& t) { return t.hintCounter(2, 3); }, "Подсказка 2 из 3", "Hint 2 of 3"},
      {"key taken", [](const Texts& t) { return t.takenBy("Ctrl+Alt+1", "Smart Preset"); },
       "Ctrl+Alt+1 уже стоит на «Smart Preset».", "Ctrl+Alt+1 is already used for “Smart Preset”."},
      {"keys taken", [](const Texts& t) { return t.hotkeysTaken("Ctrl+Alt+←, Ctrl+Alt+→"); },
       "Заняты другой программой и не работают: Ctrl+Alt+←, Ctrl+Alt+→.",
       "Taken by another app and not working: Ctrl+Alt+←, Ctrl+Alt+→."},
      {"update ready note", [](const Texts& t) { return t.updateReadyNote("2.1"); },
       "Доступна версия 2.1.", "Version 2.1 is available."},
      {"update title", [](const Texts& t) { return t.updateTitle("2.1"); },
       "Доступна версия 2.1", "Version 2.1 is available"},
      {"version", [](const Texts& t) { return t.version("2.1", "40"); },
       "Версия 2.1 (40)", "Version 2.1 (40)"},
      {"measuring", [](const Texts& t) { return t.measuringApp("Xcode", 1, 4); },
       "Xcode · 1 из 4", "Xcode · 1 of 4"},
      {"while connected", [](const Texts& t) { return t.whileConnected("DELL"); },
       "Пока подключён DELL.", "While DELL is connected."},
      {"elsewhere",
       [](const Texts& t) { return t.elsewhere("DELL", "Desktop 1 — Work, Desktop 2 — no preset"); },
       "DELL не подключён. Там: Desktop 1 — Work, Desktop 2 — no preset.",
       "DELL isn’t connected. There: Desktop 1 — Work, Desktop 2 — no preset."},
      {"measure failed", [](const Texts& t) { return t.measureFailed("Xcode"); },
       "Окно «Xcode» не удалось измерить. Попробуйте ещё раз.",
       "The “Xcode” window couldn’t be measured. Try again."},
      {"measure found no window", [](const Texts& t) { return t.measureNoWindow("Xcode"); },
       "Mosaro не видит окно «Xcode» на этом рабочем столе. Если оно открыто, перенесите его на этот стол, "
       "разверните, если оно свёрнуто, и попробуйте ещё раз.",
       "Mosaro doesn’t see a “Xcode” window on this desktop. If it’s open, bring it to this desktop, restore "
       "it if it’s minimized, and try again."},
      {"window keeps its size", [](const Texts& t) { return t.windowKeepsSizeNote("Xcode"); },
       "Приложение «Xcode» не даёт изменить размер этого окна, поэтому Mosaro только переместил его.",
       "“Xcode” doesn’t let this window change size, so Mosaro only moved it."},
      {"step", [](const Texts& t) { return t.stepSize("7", "14"); }, "шаг 7 × 14", "step 7 × 14"},
      {"maximum", [](const Texts& t) { return t.maxSize("1200", "—"); }, "макс. 1200 × —", "max. 1200 × —"},
      {"minimum", [](const Texts& t) { return t.minSize("800", "600"); }, "мин. 800 × 600", "min. 800 × 600"},
      {"any window", [](const Texts& t) { return t.anyWindowOf("Xcode"); },
       "Любое окно Xcode", "Any Xcode window"},
      {"windows of", [](const Texts& t) { return t.windowsOf("Xcode", 2); },
       "Окна Xcode · 2 открыто", "Xcode windows · 2 open"},
      {"window open", [](const Texts& t) { return t.windowOpen(1); }, "Окно · 1 открыто", "Window · 1 open"},
      {"other tile", [](const Texts& t) { return t.inOtherTile("Xcode, Safari"); },
       "в плитке «Xcode, Safari»", "in the “Xcode, Safari” tile"},
      {"delete question", [](const Texts& t) { return t.deleteQuestion("Work"); },
       "Удалить «Work»?", "Delete “Work”?"},
      {"copy", [](const Texts& t) { return t.copyOf("Work"); }, "Work (копия)", "Work (copy)"},
      {"desktop", [](const Texts& t) { return t.desktopName(3); }, "Рабочий стол 3", "Desktop 3"},
      {"sized monitor without grouping", [](const Texts& t) { return t.monitorSized(3440, 1440); },
       "Монитор 3440 × 1440", "Monitor 3440 × 1440"},
      {"refresh rate", [](const Texts& t) { return t.hz(144); }, "144 Гц", "144 Hz"},
      {"display change not applied", [](const Texts& t) { return t.displayNotApplied(1004); },
       "X-сервер не применил изменение (код 1004)", "The X server didn’t apply the change (code 1004)"},
      {"display change refused", [](const Texts& t) { return t.displayRefused(-1); },
       "X-сервер отказал (код -1)", "The X server refused (code -1)"},
      {"tile too low", [](const Texts& t) { return t.tooLow(120); },
       "Плитка слишком низкая: половина была бы ниже 120 pt",
       "The tile is too short: a half would be under 120 pt high"},
      {"tile too narrow", [](const Texts& t) { return t.tooNarrow(200); },
       "Плитка слишком узкая: половина была бы уже 200 pt",
       "The tile is too narrow: a half would be under 200 pt wide"},
      {"hours and minutes", [](const Texts& t) { return t.hoursMinutes(12, 0); }, "12 ч 0 мин", "12 h 0 min"},
      {"minutes", [](const Texts& t) { return t.minutes(45); }, "45 мин", "45 min"},
  });
}

// The first argument is the wanted mode and the second the one in force. Russian prints them in
// that order, while English puts the second first, so code that joins the pieces in argument order
// would swap the meaning in one language.
TEST(FormattedTexts, OtherModeNoteNamesTheModesInEachLanguagesOrder) {
  // Both modes arrive as finished text, which is why “Hz” stays Latin inside the Russian sentence.
  expectBoth({{"wanted 60 Hz, got 30 Hz",
               [](const Texts& t) { return t.otherModeNote("3840 × 2160 · 60 Hz", "3840 × 2160 · 30 Hz"); },
               "Вместо 3840 × 2160 · 60 Hz включён 3840 × 2160 · 30 Hz. Вероятно, кабель или хаб согласовали "
               "меньшую скорость. Переподключите кабель, и Mosaro сам включит нужный режим.",
               "3840 × 2160 · 30 Hz is on instead of 3840 × 2160 · 60 Hz. The cable or hub probably agreed on a "
               "lower speed. Reconnect the cable, and Mosaro switches to the right mode by itself."}});
}

// Two arguments steer the wording independently. The flag picks “built” or “adjusted”; the
// optional decides the reason: without a value the app was active, with one the given time is
// quoted. That time is inserted as it comes, so “2 h 5 min” stays English in the Russian row.
TEST(FormattedTexts, ArrangedNoteSaysWhyTheMainAppWasChosen) {
  expectBoth({
      {"built, chosen as active",
       [](const Texts& t) { return t.arrangedNote("Work", "Xcode", true, std::nullopt); },
       "Пресет «Work» собран. Главное приложение — Xcode, оно было активным.",
       "Preset “Work” built. The main app is Xcode, as it was active."},
      {"adjusted, chosen by usage",
       [](const Texts& t) { return t.arrangedNote("Work", "Xcode", false, std::string("2 h 5 min")); },
       "Пресет «Work» подстроен. Главное приложение — Xcode: 2 h 5 min сегодня.",
       "Preset “Work” adjusted. The main app is Xcode: 2 h 5 min today."},
  });
}

// Calls the Russian helper directly. The last digit picks the form: 1 takes “день”, 2 to 4 take
// “дня”, the rest “дней”. Numbers whose last two digits are 11 to 14 are the exception and take
// “дней”.
TEST(FormattedTexts, RussianDaysTakeTheFormTheirNumberNeeds) {
  // 21 ends in 1 and gives “день”, while 11 gives “дней”. Looking at the last two digits matters
  // above a hundred as well: 101 leaves 1 and reads “101 день”, but 111 leaves 11 and reads “111
  // дней”.
  const std::vector<std::pair<int, std::string>> cases = {
      {1, "1 день"},     {2, "2 дня"},      {4, "4 дня"},      {5, "5 дней"},      {11, "11 дней"},
      {12, "12 дней"},   {14, "14 дней"},   {21, "21 день"},   {22, "22 дня"},     {25, "25 дней"},
      {101, "101 день"}, {111, "111 дней"}, {112, "112 дней"}, {0, "0 дней"},      {-9, "-9 день"},
  };
  // This loop sets no trace, so the count is streamed to tell which row failed.
  for (const auto& [count, expected] : cases) EXPECT_EQ(_days(count), expected) << count;
}

// The two languages split the numbers differently. English has a singular for 1 only, so 21 gives
// “21 days”, whereas Russian returns to the singular form, “21 день”. Zero takes the plural in
// English and “дней” in Russian.
TEST(FormattedTexts, DeletesInCountsDaysInBothLanguages) {
  expectBoth({
      {"1", [](const Texts& t) { return t.deletesIn(1); }, "Удалится через 1 день", "Deleted in 1 day"},
      {"2", [](const Texts& t) { return t.deletesIn(2); }, "Удалится через 2 дня", "Deleted in 2 days"},
      {"5", [](const Texts& t) { return t.deletesIn(5); }, "Удалится через 5 дней", "Deleted in 5 days"},
      {"11", [](const Texts& t) { return t.deletesIn(11); }, "Удалится через 11 дней", "Deleted in 11 days"},
      {"21", [](const Texts& t) { return t.deletesIn(21); }, "Удалится через 21 день", "Deleted in 21 days"},
      {"0", [](const Texts& t) { return t.deletesIn(0); }, "Удалится через 0 дней", "Deleted in 0 days"},
  });
}

// Builds one row for menuBarClock. The time is captured by value because the returned function is
// called after this helper has ended, when a reference to the parameter would dangle.
FormattedCase clock(std::string name, local_seconds time, std::string russian, std::string english) {
  return {std::move(name), [time](const Texts& t) { return t.menuBarClock(time); }, std::move(russian),
          std::move(english)};
}

// Russian uses a 24-hour clock and puts the day before the month; English uses a 12-hour clock
// with the month first. Hours are not padded but minutes are, so five minutes past midnight reads
// 0:05 or 12:05 AM. Hour 12 stays 12 and turns to PM, and hour 13 becomes 1 PM. Seconds are cut,
// not rounded: 9:07:59 is still 9:07.
TEST(FormattedTexts, MenuBarClockReadsLikeTheMenuBarOfEachLanguage) {
  // This date is a Monday, as the expected texts say. Adding hours and minutes to whole days
  // yields the local seconds that the helper takes.
  const local_days monday{2026y / January / 5};
  // The last row guards the split into day and time for negative values. 23:59 on 31 December 1969
  // is 60 seconds before the epoch; a division that rounds toward zero would put it on day 0, 1
  // January, so the day has to be rounded down.
  expectBoth({
      clock("morning", monday + 9h + 7min, "Пн 5 янв. 9:07", "Mon Jan 5 9:07 AM"),
      clock("seconds are dropped", monday + 9h + 7min + 59s, "Пн 5 янв. 9:07", "Mon Jan 5 9:07 AM"),
      clock("after midnight", monday + 5min, "Пн 5 янв. 0:05", "Mon Jan 5 12:05 AM"),
      clock("noon", monday + 12h + 30min, "Пн 5 янв. 12:30", "Mon Jan 5 12:30 PM"),
      clock("afternoon", monday + 13h + 7min, "Пн 5 янв. 13:07", "Mon Jan 5 1:07 PM"),
      clock("last minute of a day before 1970", local_days{1969y / December / 31} + 23h + 59min,
            "Ср 31 дек. 23:59", "Wed Dec 31 11:59 PM"),
  });
}

// Twelve dates cover all months and, between them, all seven weekdays. The Russian short forms
// differ in length and ending: “февр.”, “сент.” and “нояб.” have four letters, and “мая” is a
// whole word and so takes no point. A rule that cuts each name to three letters and adds a point
// would fail here.
TEST(FormattedTexts, MenuBarClockNamesEveryMonthAndWeekday) {
  expectBoth({
      clock("January", local_days{2026y / 1 / 11} + 10h, "Вс 11 янв. 10:00", "Sun Jan 11 10:00 AM"),
      clock("February", local_days{2026y / 2 / 12} + 10h, "Чт 12 февр. 10:00", "Thu Feb 12 10:00 AM"),
      clock("March", local_days{2026y / 3 / 13} + 10h, "Пт 13 мар. 10:00", "Fri Mar 13 10:00 AM"),
      clock("April", local_days{2026y / 4 / 14} + 10h, "Вт 14 апр. 10:00", "Tue Apr 14 10:00 AM"),
      clock("May", local_days{2026y / 5 / 15} + 10h, "Пт 15 мая 10:00", "Fri May 15 10:00 AM"),
      clock("June", local_days{2026y / 6 / 16} + 10h, "Вт 16 июн. 10:00", "Tue Jun 16 10:00 AM"),
      clock("July", local_days{2026y / 7 / 17} + 10h, "Пт 17 июл. 10:00", "Fri Jul 17 10:00 AM"),
      clock("August", local_days{2026y / 8 / 18} + 10h, "Вт 18 авг. 10:00", "Tue Aug 18 10:00 AM"),
      clock("September", local_days{2026y / 9 / 19} + 10h, "Сб 19 сент. 10:00", "Sat Sep 19 10:00 AM"),
      clock("October", local_days{2026y / 10 / 28} + 10h, "Ср 28 окт. 10:00", "Wed Oct 28 10:00 AM"),
      clock("November", local_days{2026y / 11 / 28} + 10h, "Сб 28 нояб. 10:00", "Sat Nov 28 10:00 AM"),
      clock("December", local_days{2026y / 12 / 28} + 10h, "Пн 28 дек. 10:00", "Mon Dec 28 10:00 AM"),
  });
}

// The text takes no argument and must return {key} literally. Both languages spell the placeholder
// the same way, so one search finds it in either text.
TEST(FormattedTexts, HintDragKeepsItsKeyPlaceholder) {
  EXPECT_EQ(textsFor(Language::russian).hintDrag(), "Удерживайте {key} — окно встанет в плитку.");
  EXPECT_EQ(textsFor(Language::english).hintDrag(), "Hold {key} and the window snaps into a tile.");
}

// These entries belong to AccountTexts, while expectBoth only takes functions of Texts, so both
// tables are read by hand.
TEST(FormattedTexts, OnboardingEntriesFillTheirArguments) {
  const AccountTexts& russian = accountTextsFor(Language::russian);
  const AccountTexts& english = accountTextsFor(Language::english);
  EXPECT_EQ(russian.stepOf(2, 6), "Шаг 2 из 6");
  EXPECT_EQ(english.stepOf(2, 6), "Step 2 of 6");
  // The reason is appended unchanged after the colon, so it must already be in the reader's
  // language when it is passed in.
  EXPECT_EQ(russian.moveFailed("нет места на диске"), "Не удалось переместить Mosaro: нет места на диске");
  EXPECT_EQ(english.moveFailed("disk full"), "Couldn’t move Mosaro: disk full");
}

}  // namespace
}  // namespace mosaro
