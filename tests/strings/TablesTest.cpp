/*
 * Checks the text tables as a whole instead of single wordings. Lists of entries pair a key with a
 * function that reads the text, and template helpers run each list against the Russian and the
 * English table. One pass looks for missing translations and typing faults, another for words that
 * belong to a different operating system. The last test compares entries that have to agree with
 * one another. Only entries named in the lists are checked by the two passes, so a new text needs
 * a row here.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/Utf8.h"
#include "strings/CurrentTexts.h"
#include "strings/EnglishAccountTexts.h"
#include "strings/EnglishTexts.h"

namespace mosaro {
namespace {

// One row per entry of a table: its key and a way to read it from either language's table.
template <class Table>
struct Entry {
  // Identifies the entry in failure messages and must be unique within its list. An entry read
  // with several arguments adds the variant, as in “settingsNotSavedNote diskFull”.
  std::string key;
  // Takes the table as a parameter, so the same function reads both languages. Arguments of
  // formatted entries are fixed inside it.
  std::function<std::string(const Table&)> read;
};

// Turns one name into both the key string and the call, so the two cannot drift apart. It only
// suits entries without arguments; the others are written out by hand in kFormattedTexts.
#define E(key) Entry<Texts>{#key, [](const Texts& t) { return t.key(); }}
// The order has no meaning for the checks. A name listed twice is reported by expectComplete, and
// a name that the table lacks does not compile.
const std::vector<Entry<Texts>> kPlainTexts = {
    E(arranged), E(builtInDisplay), E(builtInOffAlert), E(builtInOffAlertNote), E(close), E(count),
    E(delete_), E(dontArrange), E(dontAskAgain), E(dontCount), E(dontTurnOff), E(dropAsTab), E(dropSwap),
    E(goneDesktop), E(hintDivider), E(hintDrag), E(hintStack), E(howToSetUp), E(keep), E(keepArranged),
    E(leaveItSo), E(linkNotRun), E(linkNotRunNote), E(measuringWindows), E(menuAbout), E(menuAuto),
    E(menuBuiltInOff), E(menuBuiltInOn), E(menuCheckUpdates), E(menuClear), E(menuCopy), E(menuCut),
    E(menuEdit), E(menuEditor), E(menuHide), E(menuHideOthers), E(menuMinimize), E(menuPanel), E(menuPaste),
    E(menuRedo), E(menuSelectAll), E(menuShowAll), E(menuUndo), E(menuWindow), E(monitor), E(newPresetName),
    E(newPresetNote), E(noOtherScreen), E(noOtherScreenNote), E(noPresetLower), E(ok), E(outOfTiles),
    E(presets), E(quit), E(revertToOld), E(saveNewTiles), E(saveTileSizes), E(settingsEllipsis),
    E(smartPreset), E(turnBackOn), E(turnOff), E(turnOffBuiltInQuestion), E(usageAskText), E(usageAskTitle),
    E(whichPreset), E(windowKeepsSize), E(accessNote), E(accessTitle), E(activeWindow), E(allow),
    E(allPresets), E(asBefore), E(builtInOff), E(builtInSwitch), E(centered), E(changed), E(editor),
    E(fullScreen), E(leftHalf), E(newPreset), E(noActiveWindow), E(noPreset), E(noPresetsYet), E(notRetina),
    E(oneScreenOnly), E(otherPreset), E(otherScreen), E(presetOff), E(presetOn), E(remove), E(resolution),
    E(revert), E(rightHalf), E(thisDesktop), E(update), E(updateNote), E(addAppHint), E(apply), E(cancel),
    E(createPreset), E(deleteNote), E(deletePreset), E(desktops), E(desktopsShort), E(displays), E(duplicate),
    E(monitorAbsent), E(newPresetTile), E(noPresetsForDisplay), E(presetActive), E(presetName), E(rename),
    E(settings), E(templates), E(trash), E(unnamed), E(add), E(alongEdge), E(anyStep), E(apps), E(ask),
    E(asTabs), E(deleteTile), E(desktopEdits), E(gaps), E(highlightedOnScreen), E(hoverToHighlight),
    E(inThisTile), E(inTurn), E(leftAndRight), E(measure), E(measureNoAccess), E(measureNote), E(minUnknown),
    E(movesNeighbours), E(neighboursGrow), E(noAppsYet), E(notInPreset), E(onlyThisWindow), E(onNoDesktop),
    E(placeStaysEmpty), E(presetHint), E(remember), E(removeFromTile), E(resetOwnSize), E(screen),
    E(severalWindows), E(sideBySide), E(sideBySideNote), E(size), E(tileWidth), E(tileHeight), E(tabsNote), E(tile), E(topAndBottom),
    E(whenAppClosed), E(wholePreset), E(windowEdge), E(windowEdgeNote), E(app), E(appearance), E(appTime),
    E(autoMeasure), E(autoMeasureNote), E(autoMode), E(autoModeNote), E(change), E(checkNow), E(commandLinks), E(countAppTime),
    E(countAppTimeNote), E(dark), E(dividers), E(dividersNote), E(done), E(eraseCounted), E(gestureHints),
    E(gestureHintsNote), E(hotkeys), E(language), E(launch), E(launchAtLoginNote), E(leftRightHalf), E(light),
    E(liveResize), E(liveResizeNote), E(mosaroCommand), E(needModifier), E(noShortcut), E(noSystemTiling),
    E(noSystemTilingNote), E(nothingCounted), E(openSettings), E(presetByNumber), E(pressShortcut),
    E(recordHint), E(recordingAllowed), E(recordingNeeded), E(replace), E(smoothMoves), E(smoothMovesNote),
    E(tabBar), E(tabBarInside), E(tabBarLastUsed), E(tabBarNote), E(tabBarOutside), E(thirds), E(thisWeek),
    E(today), E(topBottomHalf), E(twoThirds), E(updates), E(updatesNote), E(updatesOffNote), E(weekStats),
    E(weekStatsNote), E(windows), E(applyNow), E(askedOnConnect), E(builtInDark), E(builtInSafety),
    E(builtInStillOn), E(builtInUnavailable), E(displayOff), E(mainDisplay), E(newMonitor), E(newMonitorNote),
    E(notConnected), E(onConnect), E(refreshRate), E(restoreOnConnect), E(restoreOnConnectNote),
    E(screenResolution), E(settingsSaved), E(toggleByHand), E(turnOffBuiltIn), E(addDesktopNote),
    E(askOnSwitch), E(desktopsNote), E(noDesktops), E(notChosen), E(now), E(windowsStay), E(allApps),
    E(deleteNow), E(findApp), E(nothingFound), E(restore), E(running), E(trashEmpty), E(trashNote),
    E(trashRailNote), E(asSystem), E(displayConfigRefused), E(displayOffUnsupported), E(externalMonitor),
    E(grid), E(laptopScreen), E(lessThanMinute), E(mainAndTabs), E(mainScreen), E(maxTiles),
    E(noBuiltInDisplay), E(noExternalMonitor), E(oneWindow), E(sideAuto), E(sideBottom), E(sideLeft),
    E(sideRight), E(sideTop), E(spaceKey), E(returnKey), E(split), E(threeColumns), E(twoColumns), E(wideCenter),
    E(settingsNotRead), E(settingsNotSaved), E(startAfresh),
};
#undef E

// The same macro for the other table type. It had to be undefined first, since a macro may not be
// redefined with a different body.
#define E(key) Entry<AccountTexts>{#key, [](const AccountTexts& t) { return t.key(); }}
const std::vector<Entry<AccountTexts>> kPlainAccountTexts = {
    E(welcomeTitle), E(welcomeText), E(accessStepTitle), E(accessStepText), E(openSystemSettings),
    E(waitingPermission), E(granted), E(recordTitle), E(recordText), E(recordNotGranted),
    E(recordRestartNote), E(presetTitle), E(smart), E(smartSub), E(smartNote), E(template_), E(templateSub),
    E(templateNote), E(draw), E(drawSub), E(drawNote), E(gesturesTitle), E(gesturesText), E(optionDrag),
    E(optionDragNote), E(divider), E(dividerNote), E(stack), E(stackNote), E(doneTitle), E(doneText),
    E(launchAtLogin), E(start), E(back), E(next), E(skip), E(arrange), E(openEditor), E(finish),
    E(accessibility), E(privacyAndSecurity), E(menuPicture), E(applyPreset), E(halves), E(moveTitle),
    E(moveText), E(moveNote), E(moveAndOpen), E(dontMove), E(moveNoPermission), E(showInFinder),
    E(setupTitle), E(setupNote), E(continueSetup),
};
#undef E

// Every formatted entry, called with ordinary arguments.
const std::vector<Entry<Texts>> kFormattedTexts = {
    {"menuInstallUpdate", [](const Texts& t) { return t.menuInstallUpdate("2.1"); }},
    {"savedInPreset", [](const Texts& t) { return t.savedInPreset("Work", true); }},
    {"newPresetTitle", [](const Texts& t) { return t.newPresetTitle("Work"); }},
    {"connectedTitle", [](const Texts& t) { return t.connectedTitle("DELL U2720Q"); }},
    {"otherModeTitle", [](const Texts& t) { return t.otherModeTitle("DELL U2720Q"); }},
    {"otherModeNote",
     [](const Texts& t) { return t.otherModeNote("3840 × 2160 · 60 Hz", "3840 × 2160 · 30 Hz"); }},
    {"arrangedNote", [](const Texts& t) { return t.arrangedNote("Work", "Xcode", false, std::nullopt); }},
    {"hintCounter", [](const Texts& t) { return t.hintCounter(1, 3); }},
    {"deletesIn", [](const Texts& t) { return t.deletesIn(3); }},
    {"takenBy", [](const Texts& t) { return t.takenBy("Ctrl+Alt+1", "Work"); }},
    {"hotkeysTaken", [](const Texts& t) { return t.hotkeysTaken("Ctrl+Alt+←, Ctrl+Alt+→"); }},
    {"updateReadyNote", [](const Texts& t) { return t.updateReadyNote("2.1"); }},
    {"mosaroCommandNote",
     [](const Texts& t) { return t.mosaroCommandNote("/home/ann/Library/Application Support/Mosaro/mosaro"); }},
    {"updateTitle", [](const Texts& t) { return t.updateTitle("2.1"); }},
    {"version", [](const Texts& t) { return t.version("2.1", "40"); }},
    {"measuringApp", [](const Texts& t) { return t.measuringApp("Xcode", 1, 4); }},
    {"whileConnected", [](const Texts& t) { return t.whileConnected("DELL"); }},
    {"elsewhere", [](const Texts& t) { return t.elsewhere("DELL", "Desktop 1 — Work"); }},
    {"measureFailed", [](const Texts& t) { return t.measureFailed("Xcode"); }},
    {"measureNoWindow", [](const Texts& t) { return t.measureNoWindow("Xcode"); }},
    {"windowKeepsSizeNote", [](const Texts& t) { return t.windowKeepsSizeNote("Xcode"); }},
    {"stepSize", [](const Texts& t) { return t.stepSize("7", "14"); }},
    {"maxSize", [](const Texts& t) { return t.maxSize("800", "600"); }},
    {"minSize", [](const Texts& t) { return t.minSize("800", "600"); }},
    {"anyWindowOf", [](const Texts& t) { return t.anyWindowOf("Xcode"); }},
    {"windowsOf", [](const Texts& t) { return t.windowsOf("Xcode", 2); }},
    {"windowOpen", [](const Texts& t) { return t.windowOpen(2); }},
    {"inOtherTile", [](const Texts& t) { return t.inOtherTile("Xcode, Safari"); }},
    {"deleteQuestion", [](const Texts& t) { return t.deleteQuestion("Work"); }},
    {"copyOf", [](const Texts& t) { return t.copyOf("Work"); }},
    {"desktopName", [](const Texts& t) { return t.desktopName(2); }},
    {"monitorSized", [](const Texts& t) { return t.monitorSized(1920, 1080); }},
    {"hz", [](const Texts& t) { return t.hz(60); }},
    {"displayNotApplied", [](const Texts& t) { return t.displayNotApplied(1001); }},
    {"displayRefused", [](const Texts& t) { return t.displayRefused(1001); }},
    {"tooLow", [](const Texts& t) { return t.tooLow(120); }},
    {"tooNarrow", [](const Texts& t) { return t.tooNarrow(120); }},
    {"hoursMinutes", [](const Texts& t) { return t.hoursMinutes(2, 5); }},
    {"minutes", [](const Texts& t) { return t.minutes(5); }},
    {"menuBarClock", [](const Texts& t) {
       using namespace std::chrono;
       // A fixed local time rather than the current one, so the text is the same on every run.
       return t.menuBarClock(local_days{2026y / January / 5} + 9h + 7min);
     }},
    {"settingsNotReadNote", [](const Texts& t) { return t.settingsNotReadNote("/home/a/config.json", "gap: expected a number"); }},
    {"settingsNotSavedNote diskFull",
     [](const Texts& t) { return t.settingsNotSavedNote(SaveTrouble::diskFull, "/home/a/Mosaro", "x"); }},
    {"settingsNotSavedNote readOnly",
     [](const Texts& t) { return t.settingsNotSavedNote(SaveTrouble::readOnly, "/home/a/Mosaro", "x"); }},
    {"settingsNotSavedNote notAllowed",
     [](const Texts& t) { return t.settingsNotSavedNote(SaveTrouble::notAllowed, "/home/a/Mosaro", "x"); }},
    {"settingsNotSavedNote other",
     [](const Texts& t) { return t.settingsNotSavedNote(SaveTrouble::other, "/home/a/Mosaro", "input/output error"); }},
    {"settingsNotSavedNote ours",
     [](const Texts& t) { return t.settingsNotSavedNote(SaveTrouble::ours, "/home/a/Mosaro", "config.json would be 33 MiB"); }},
};

// Kept apart from kFormattedTexts because the entries read a different table type, which the
// template helpers take from the list.
const std::vector<Entry<AccountTexts>> kFormattedAccountTexts = {
    {"stepOf", [](const AccountTexts& t) { return t.stepOf(2, 6); }},
    {"moveFailed", [](const AccountTexts& t) { return t.moveFailed("disk full"); }},
};

// Looks for at least one Cyrillic letter, which is enough to tell the two languages apart: Russian
// texts may also hold Latin names such as Xcode.
bool hasCyrillic(std::string_view text) {
  // Cyrillic letters are U+0400..U+04FF: lead bytes 0xD0 to 0xD3 in UTF-8.
  for (const char byte : text) {
    // Plain char may be signed, and then the byte 0xD0 would be negative and fail the comparison
    // below.
    const auto value = static_cast<unsigned char>(byte);
    // Continuation bytes lie in 0x80 to 0xBF and cannot be mistaken for these lead bytes. “А” is
    // 0xD0 0x90 and matches; the dash “—” is 0xE2 0x80 0x94 and does not, nor does “×”, 0xC3 0x97.
    if (value >= 0xD0 && value <= 0xD3) return true;
  }
  return false;
}

// Faults of typing that a text table must not carry, whatever the language.
void expectWellFormed(std::string_view language, const std::string& key, const std::string& text) {
  // Puts language, key and the full text in front of any failure below, so the single checks need
  // not repeat them.
  SCOPED_TRACE(std::string(language) + " " + key + ": " + text);
  EXPECT_FALSE(text.empty());
  // Catches a character cut in the middle or a wrongly encoded source string.
  EXPECT_TRUE(text::isValidUtf8(text));
  EXPECT_NE(text.front(), ' ');
  EXPECT_NE(text.back(), ' ');
  EXPECT_EQ(text.find("  "), std::string::npos) << "double space";
  // The tables use the single character “…”, so three separate points count as a fault.
  EXPECT_EQ(text.find("..."), std::string::npos) << "three points instead of an ellipsis";
  // Apostrophes have to be typographic, as in “isn’t”. The check covers inserted arguments as
  // well, so the sample arguments in the lists must not contain a straight one.
  EXPECT_EQ(text.find('\''), std::string::npos) << "straight apostrophe";
  EXPECT_EQ(text.find('"'), std::string::npos) << "straight quotation mark";
}

// The table type is deduced from the list and from both tables, so a list of AccountTexts entries
// cannot be run against Texts by mistake.
template <class Table>
void expectComplete(const std::vector<Entry<Table>>& entries, const Table& russian, const Table& english) {
  std::set<std::string> keys;
  for (const auto& entry : entries) {
    // insert reports false in second when the key is already in the set.
    EXPECT_TRUE(keys.insert(entry.key).second) << "listed twice: " << entry.key;
    const std::string ru = entry.read(russian);
    const std::string en = entry.read(english);
    expectWellFormed("Russian", entry.key, ru);
    expectWellFormed("English", entry.key, en);
    // Equal texts count as untranslated, so an entry that rightly reads the same in both languages
    // cannot be put in these lists.
    EXPECT_NE(ru, en) << entry.key << " is not translated";
    // Catches an English text in the Russian table that differs from its English counterpart and
    // so passes the comparison above.
    EXPECT_TRUE(hasCyrillic(ru)) << entry.key << " is not Russian: " << ru;
    // The reverse case: Russian text returned by the English table. One Cyrillic letter is enough
    // to fail, even inside an otherwise English sentence.
    EXPECT_FALSE(hasCyrillic(en)) << entry.key << " falls back to Russian: " << en;
  }
}

TEST(TextTables, EveryPlainEntryExistsInBothLanguages) {
  expectComplete(kPlainTexts, textsFor(Language::russian), textsFor(Language::english));
}

TEST(TextTables, EveryFormattedEntryExistsInBothLanguages) {
  expectComplete(kFormattedTexts, textsFor(Language::russian), textsFor(Language::english));
}

// Onboarding texts live in a table of their own and need two calls, one for the plain and one for
// the formatted entries. Keys are compared within a call only.
TEST(TextTables, EveryOnboardingEntryExistsInBothLanguages) {
  expectComplete(kPlainAccountTexts, accountTextsFor(Language::russian), accountTextsFor(Language::english));
  expectComplete(kFormattedAccountTexts, accountTextsFor(Language::russian),
                 accountTextsFor(Language::english));
}

// Words and key glyphs of another operating system that no text of this desktop's program may use.
bool namesAnotherSystem(const std::string& text, std::string* found) {
  // Matching is by plain substring and respects case, which is why some phrases are listed in two
  // spellings. Russian words are cut before their ending so that one stem covers several cases:
  // “Универсальн” matches whatever ending follows. Built once and reused for all texts.
  static const std::vector<std::string> kWords = {
      "macOS", "Finder", "Mission Control", "System Settings", "Системных настройк", "Dock", "Retina", "Simulator",
      "Accessibility", "Универсальн", "Privacy", "Конфиденциальн", "Screen Recording", "screen recording",
      "Запись экрана", "запись экрана", "menu bar", "строке меню", "строка меню", "three fingers", "тремя пальцами",
      "«Программы»", "⌃", "⌥", "⌘", "⇧", "⌫", "⎋", "↵", "⇥", "⌦"};
  // The first listed word that occurs is reported; further ones in the same text show up only
  // after that one is gone.
  for (const std::string& word : kWords) {
    if (text.find(word) != std::string::npos) {
      *found = word;
      return true;
    }
  }
  // "Mac" as a word of its own.
  for (std::size_t at = text.find("Mac"); at != std::string::npos; at = text.find("Mac", at + 1)) {
    // At position 0 there is no letter before the word, and the test for it comes first so that at
    // - 1 is not read. The cast is needed because isalpha is undefined for negative values.
    const bool startsWord = at == 0 || !std::isalpha(static_cast<unsigned char>(text[at - 1]));
    // “Machine” has a letter after “Mac” and is passed over, and the search goes on from the next
    // byte. In “Machine on a Mac” the match at 0 is rejected and the one at 13 is accepted, since
    // 13 + 3 is the length of the text.
    const bool endsWord = at + 3 == text.size() || !std::isalpha(static_cast<unsigned char>(text[at + 3]));
    if (startsWord && endsWord) {
      *found = "Mac";
      return true;
    }
  }
  // The word found is written only on a match, so the caller's string stays as it was.
  return false;
}

// Only the texts are examined, not the keys: a function may be called showInFinder as long as the
// text it returns avoids the word.
template <class Table>
void expectOwnSystemOnly(const std::vector<Entry<Table>>& entries, const Table& russian, const Table& english) {
  for (const auto& entry : entries) {
    for (const std::string& text : {entry.read(russian), entry.read(english)}) {
      // A fresh string for each text, so a message cannot carry over the word found in an earlier
      // one.
      std::string found;
      EXPECT_FALSE(namesAnotherSystem(text, &found)) << entry.key << " names " << found << ": " << text;
    }
  }
}

// Runs all four lists, so both plain and formatted entries of both table types are covered. Sample
// arguments become part of the text and have to avoid the listed words as well.
TEST(TextTables, NoEntryNamesAnotherSystemItsSettingsOrItsKeyGlyphs) {
  expectOwnSystemOnly(kPlainTexts, textsFor(Language::russian), textsFor(Language::english));
  expectOwnSystemOnly(kFormattedTexts, textsFor(Language::russian), textsFor(Language::english));
  expectOwnSystemOnly(kPlainAccountTexts, accountTextsFor(Language::russian), accountTextsFor(Language::english));
  expectOwnSystemOnly(kFormattedAccountTexts, accountTextsFor(Language::russian), accountTextsFor(Language::english));
}

// Entries that are shown side by side with, or in place of, another entry must read the same.
TEST(TextTables, EntriesThatShareATextAgreeInBothLanguages) {
  for (const Language language : {Language::russian, Language::english}) {
    // Tells which language disagrees, as the comparisons below read the same in both rounds.
    SCOPED_TRACE(std::string(languageName(language)));
    const Texts& t = textsFor(language);
    const AccountTexts& a = accountTextsFor(language);
    EXPECT_EQ(t.presetActive(), t.presetOn());
    // This pair and the next cross from one table type to the other. Changing the wording in one
    // table therefore means changing it in the other, in both languages.
    EXPECT_EQ(a.smart(), t.smartPreset());
    EXPECT_EQ(a.finish(), t.done());
    EXPECT_EQ(a.continueSetup(), a.next());
  }
}

}  // namespace
}  // namespace mosaro
