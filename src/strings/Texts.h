/*
 * Gives the interface its wording through virtual calls: code asks for an entry by method and gets
 * an owned string in the language of the table that answers. The base class is itself a complete
 * table, not an abstract interface, so a derived language replaces entries one at a time, and an
 * entry it leaves out falls back to the base wording without a compile error. Values that vary go
 * in as arguments, which leaves word order and number forms to each table. SaveTrouble carries the
 * cause of a failed save to settingsNotSavedNote(), and the free function at the end supplies
 * Russian day counts.
 */
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace mosaro {

// Why a save did not reach the disk, as the interface tells it.
enum class SaveTrouble {
  // No enumerator has an explicit value, so they count from 0 in this order and a
  // value-initialised SaveTrouble{} reads as diskFull. Set the cause explicitly instead of relying
  // on a default.
  diskFull,    // no room left, or the user's quota is used up
  readOnly,    // the disk holding the folder is mounted read-only
  // Differs from readOnly in scope: here the refusal depends on who is writing, there the mount
  // refuses every user.
  notAllowed,  // the folder or the file may not be written by this user
  // Fallback for causes without an enumerator of their own. A caller choosing it has to pass the
  // system's reason on, since this value says nothing more specific.
  other,       // anything else the system refused: its own reason is shown
  ours,        // refused by Mosaro itself (too large to read back, no data folder): the reason is shown, and
               // the same settings would meet it again, so they are tried again only once they change
};

// The interface texts in Russian, and the base of the English table, which overrides every entry. Each entry
// is a member named after its key ("delete" is `delete_`); formatted entries take their arguments and write
// integers in decimal without grouping. Read texts through texts() (CurrentTexts.h) each time they are shown:
// a text kept across a change of language stays in the old language.
//
// The tables hold no state. They are not copyable, so that an English table can never be sliced into a
// Russian one, and they are trivially destructible on purpose: they stay usable until the process ends.
class Texts {
 public:
  // Declared because the deleted copy constructor below suppresses the implicit default one. Being
  // constexpr, it lets a table with static storage be constant-initialised, ready before any
  // dynamic initialiser runs. The class has virtual methods but no virtual destructor, so deleting
  // a derived table through a Texts pointer is undefined behaviour: hold tables by reference, not
  // by an owning base pointer.
  constexpr Texts() = default;
  // Declaring this also keeps the compiler from generating a move constructor, so an existing
  // table cannot be passed by value. Functions have to take `const Texts&`, which keeps virtual
  // dispatch working.
  Texts(const Texts&) = delete;
  // Assignment between tables would leave each object's dynamic type as it was, so it could not
  // switch the language. Deleting it turns such an attempt into a compile error.
  Texts& operator=(const Texts&) = delete;

  // Menu-bar menu, toasts, questions and hints raised by the controller.
  virtual std::string arranged() const;
  // `name` and `app` have the same type, so swapping them compiles and shows only as a wrong
  // sentence. `usage` is optional: std::nullopt says there is no usage text, which is a different
  // argument from a present but empty one.
  virtual std::string arrangedNote(std::string_view name, std::string_view app, bool built,
                                   std::optional<std::string_view> usage) const;
  // Overriding needs the exact signature, const included. If an entry changes here and a derived
  // method does not follow, that method merely hides this one and calls through `Texts&` get the
  // base wording, unless it is marked override, which makes the mismatch a compile error.
  virtual std::string builtInDisplay() const;
  virtual std::string builtInOffAlert() const;
  virtual std::string builtInOffAlertNote() const;
  // Each call returns a new string by value. Storing the result in a std::string_view leaves the
  // view dangling at the end of the statement, so keep it in a std::string while it is in use.
  virtual std::string close() const;
  // The view has to stay valid only until the call returns, because the result owns its characters
  // and the table keeps no state.
  virtual std::string connectedTitle(std::string_view name) const;
  virtual std::string copyOf(std::string_view name) const;
  virtual std::string count() const;
  virtual std::string delete_() const;
  virtual std::string desktopName(int n) const;
  virtual std::string dontArrange() const;
  virtual std::string dontAskAgain() const;
  virtual std::string dontCount() const;
  virtual std::string dontTurnOff() const;
  virtual std::string dropAsTab() const;
  virtual std::string dropSwap() const;
  virtual std::string goneDesktop() const;
  // Two plain ints in a fixed order: with n = 2 and total = 3 the call is hintCounter(2, 3), and
  // the reversed hintCounter(3, 2) compiles just as well.
  virtual std::string hintCounter(int n, int total) const;
  virtual std::string hintDivider() const;
  virtual std::string hintDrag() const;
  virtual std::string hintStack() const;
  virtual std::string howToSetUp() const;
  virtual std::string keep() const;
  virtual std::string keepArranged() const;
  virtual std::string leaveItSo() const;
  virtual std::string linkNotRun() const;
  virtual std::string linkNotRunNote() const;
  // The app comes first, then progress as n out of total. The compiler cannot tell the two counts
  // apart, so keep their order.
  virtual std::string measuringApp(std::string_view app, int n, int total) const;
  virtual std::string measuringWindows() const;
  virtual std::string menuAbout() const;
  virtual std::string menuAuto() const;
  virtual std::string menuBuiltInOff() const;
  virtual std::string menuBuiltInOn() const;
  virtual std::string menuCheckUpdates() const;
  virtual std::string menuClear() const;
  virtual std::string menuCopy() const;
  virtual std::string menuCut() const;
  virtual std::string menuEdit() const;
  virtual std::string menuEditor() const;
  virtual std::string menuHide() const;
  virtual std::string menuHideOthers() const;
  // The version is text, not a number, so it can hold several dots, as in 1.10.2, and 1.10 does
  // not lose its last zero.
  virtual std::string menuInstallUpdate(std::string_view version) const;
  virtual std::string menuMinimize() const;
  virtual std::string menuPanel() const;
  virtual std::string menuPaste() const;
  virtual std::string menuRedo() const;
  virtual std::string menuSelectAll() const;
  virtual std::string menuShowAll() const;
  virtual std::string menuUndo() const;
  virtual std::string menuWindow() const;
  virtual std::string monitor() const;
  virtual std::string newPresetName() const;
  virtual std::string newPresetNote() const;
  virtual std::string newPresetTitle(std::string_view name) const;
  virtual std::string noOtherScreen() const;
  virtual std::string noOtherScreenNote() const;
  // A separate entry from noPreset(), so a table can word the two independently.
  virtual std::string noPresetLower() const;
  virtual std::string ok() const;
  // The mode asked for comes first, the one in effect second. Swapped arguments compile and make
  // the message say the opposite.
  virtual std::string otherModeNote(std::string_view wanted, std::string_view actual) const;
  virtual std::string otherModeTitle(std::string_view name) const;
  virtual std::string outOfTiles() const;
  virtual std::string presets() const;
  virtual std::string quit() const;
  virtual std::string revertToOld() const;
  // `newTiles` is passed in rather than used to choose a text at the call, so each table decides
  // how far its wording differs between the two cases.
  virtual std::string savedInPreset(std::string_view name, bool newTiles) const;
  virtual std::string saveNewTiles() const;
  virtual std::string saveTileSizes() const;
  virtual std::string settingsEllipsis() const;
  virtual std::string smartPreset() const;
  virtual std::string turnBackOn() const;
  virtual std::string turnOff() const;
  virtual std::string turnOffBuiltInQuestion() const;
  virtual std::string usageAskText() const;
  virtual std::string usageAskTitle() const;
  virtual std::string whichPreset() const;
  virtual std::string windowKeepsSize() const;
  virtual std::string windowKeepsSizeNote(std::string_view app) const;
  virtual std::string settingsNotRead() const;
  // Takes a path, while settingsNotSavedNote() takes the data folder. Both are plain views, so the
  // compiler does not notice one given for the other.
  virtual std::string settingsNotReadNote(std::string_view path, std::string_view reason) const;
  virtual std::string settingsNotSaved() const;
  // `folder` is the data folder; `reason` is shown only for SaveTrouble::other and SaveTrouble::ours.
  virtual std::string settingsNotSavedNote(SaveTrouble trouble, std::string_view folder, std::string_view reason) const;
  virtual std::string startAfresh() const;

  // Menu-bar panel.
  virtual std::string accessNote() const;
  virtual std::string accessTitle() const;
  virtual std::string activeWindow() const;
  virtual std::string allow() const;
  virtual std::string allPresets() const;
  virtual std::string asBefore() const;
  virtual std::string builtInOff() const;
  virtual std::string builtInSwitch() const;
  virtual std::string centered() const;
  virtual std::string changed() const;
  virtual std::string editor() const;
  virtual std::string fullScreen() const;
  virtual std::string leftHalf() const;
  virtual std::string newPreset() const;
  virtual std::string noActiveWindow() const;
  virtual std::string noPreset() const;
  virtual std::string noPresetsYet() const;
  virtual std::string notRetina() const;
  virtual std::string oneScreenOnly() const;
  virtual std::string otherPreset() const;
  virtual std::string otherScreen() const;
  virtual std::string presetOff() const;
  virtual std::string presetOn() const;
  virtual std::string remove() const;
  virtual std::string resolution() const;
  virtual std::string revert() const;
  virtual std::string rightHalf() const;
  virtual std::string thisDesktop() const;
  virtual std::string update() const;
  virtual std::string updateNote() const;
  virtual std::string updateTitle(std::string_view version) const;

  // Editor window: rail, preset strip and canvas.
  virtual std::string addAppHint() const;
  virtual std::string apply() const;
  virtual std::string cancel() const;
  virtual std::string createPreset() const;
  virtual std::string deleteNote() const;
  virtual std::string deletePreset() const;
  virtual std::string deleteQuestion(std::string_view name) const;
  virtual std::string desktops() const;
  virtual std::string desktopsShort() const;
  virtual std::string displays() const;
  virtual std::string duplicate() const;
  virtual std::string monitorAbsent() const;
  virtual std::string newPresetTile() const;
  virtual std::string noPresetsForDisplay() const;
  virtual std::string presetActive() const;
  virtual std::string presetName() const;
  virtual std::string rename() const;
  virtual std::string settings() const;
  virtual std::string templates() const;
  virtual std::string trash() const;
  virtual std::string unnamed() const;

  // Tile and preset inspectors.
  virtual std::string add() const;
  virtual std::string alongEdge() const;
  virtual std::string anyStep() const;
  virtual std::string anyWindowOf(std::string_view app) const;
  virtual std::string apps() const;
  virtual std::string ask() const;
  virtual std::string asTabs() const;
  virtual std::string deleteTile() const;
  virtual std::string desktopEdits() const;
  virtual std::string gaps() const;
  virtual std::string highlightedOnScreen() const;
  virtual std::string hoverToHighlight() const;
  // `apps` is one view, so several names have to be joined into one text before the call.
  virtual std::string inOtherTile(std::string_view apps) const;
  virtual std::string inThisTile() const;
  virtual std::string inTurn() const;
  virtual std::string leftAndRight() const;
  // Width and height come as finished text, unlike the ints of monitorSized(), so rounding is
  // settled before the call. Width goes first: 800 by 600 is passed as "800", "600".
  virtual std::string maxSize(std::string_view w, std::string_view h) const;
  virtual std::string measure() const;
  virtual std::string measureFailed(std::string_view app) const;
  virtual std::string measureNoAccess() const;
  virtual std::string measureNote() const;
  virtual std::string measureNoWindow(std::string_view app) const;
  // Same argument order and types as maxSize() and stepSize(), so sizes formatted once in one way
  // can be handed to each of them.
  virtual std::string minSize(std::string_view w, std::string_view h) const;
  virtual std::string minUnknown() const;
  virtual std::string movesNeighbours() const;
  virtual std::string neighboursGrow() const;
  virtual std::string noAppsYet() const;
  virtual std::string notInPreset() const;
  virtual std::string onlyThisWindow() const;
  virtual std::string onNoDesktop() const;
  virtual std::string placeStaysEmpty() const;
  virtual std::string presetHint() const;
  virtual std::string remember() const;
  virtual std::string removeFromTile() const;
  virtual std::string resetOwnSize() const;
  virtual std::string screen() const;
  virtual std::string severalWindows() const;
  virtual std::string sideBySide() const;
  virtual std::string sideBySideNote() const;
  virtual std::string size() const;
  // The names screen readers give the tile's two size fields.
  virtual std::string tileWidth() const;
  virtual std::string tileHeight() const;
  virtual std::string stepSize(std::string_view w, std::string_view h) const;
  virtual std::string tabsNote() const;
  virtual std::string tile() const;
  virtual std::string topAndBottom() const;
  virtual std::string whenAppClosed() const;
  virtual std::string wholePreset() const;
  virtual std::string windowEdge() const;
  virtual std::string windowEdgeNote() const;
  // The count goes in as a number because the noun may have to change with it: Russian has one
  // form for 1, another for 3 and a third for 11. Joining a number to a fixed word at the call
  // would break that.
  virtual std::string windowOpen(int n) const;
  // The argument types differ here, so unlike in the entries with two views, a swapped call does
  // not compile.
  virtual std::string windowsOf(std::string_view app, int n) const;

  // Settings page.
  virtual std::string app() const;
  virtual std::string appearance() const;
  virtual std::string appTime() const;
  virtual std::string autoMeasure() const;
  virtual std::string autoMeasureNote() const;
  virtual std::string autoMode() const;
  virtual std::string autoModeNote() const;
  virtual std::string change() const;
  virtual std::string checkNow() const;
  virtual std::string commandLinks() const;
  virtual std::string countAppTime() const;
  virtual std::string countAppTimeNote() const;
  virtual std::string dark() const;
  virtual std::string dividers() const;
  virtual std::string dividersNote() const;
  virtual std::string done() const;
  virtual std::string eraseCounted() const;
  virtual std::string gestureHints() const;
  virtual std::string gestureHintsNote() const;
  virtual std::string hotkeys() const;
  // `list` is a single text: the caller joins the entries and so also chooses the separators.
  virtual std::string hotkeysTaken(std::string_view list) const;
  virtual std::string language() const;
  virtual std::string launch() const;
  virtual std::string launchAtLoginNote() const;
  virtual std::string leftRightHalf() const;
  virtual std::string light() const;
  virtual std::string liveResize() const;
  virtual std::string liveResizeNote() const;
  // Takes local time, which has no zone attached: the caller converts from the system clock first,
  // so 14:05 UTC in a zone three hours ahead has to arrive as 17:05. A system-clock time point
  // does not convert implicitly, and one finer than seconds has to be rounded explicitly.
  virtual std::string menuBarClock(std::chrono::local_seconds time) const;
  virtual std::string mosaroCommand() const;
  virtual std::string mosaroCommandNote(std::string_view path) const;
  virtual std::string needModifier() const;
  virtual std::string noShortcut() const;
  virtual std::string noSystemTiling() const;
  virtual std::string noSystemTilingNote() const;
  virtual std::string nothingCounted() const;
  virtual std::string openSettings() const;
  virtual std::string presetByNumber() const;
  virtual std::string pressShortcut() const;
  virtual std::string recordHint() const;
  virtual std::string recordingAllowed() const;
  virtual std::string recordingNeeded() const;
  virtual std::string replace() const;
  virtual std::string smoothMoves() const;
  virtual std::string smoothMovesNote() const;
  virtual std::string tabBar() const;
  virtual std::string tabBarInside() const;
  virtual std::string tabBarLastUsed() const;
  virtual std::string tabBarNote() const;
  virtual std::string tabBarOutside() const;
  // Two views of the same type, `caps` before `title`; a swap compiles unnoticed.
  virtual std::string takenBy(std::string_view caps, std::string_view title) const;
  virtual std::string thirds() const;
  virtual std::string thisWeek() const;
  virtual std::string today() const;
  virtual std::string topBottomHalf() const;
  virtual std::string twoThirds() const;
  virtual std::string updateReadyNote(std::string_view version) const;
  virtual std::string updates() const;
  virtual std::string updatesNote() const;
  virtual std::string updatesOffNote() const;
  // Inside a definition the parameter `version` hides the method of the same name. The version
  // goes before the build, and both are text.
  virtual std::string version(std::string_view version, std::string_view build) const;
  virtual std::string weekStats() const;
  virtual std::string weekStatsNote() const;
  virtual std::string windows() const;

  // Displays page.
  virtual std::string applyNow() const;
  virtual std::string askedOnConnect() const;
  virtual std::string builtInDark() const;
  virtual std::string builtInSafety() const;
  virtual std::string builtInStillOn() const;
  virtual std::string builtInUnavailable() const;
  virtual std::string displayOff() const;
  virtual std::string mainDisplay() const;
  virtual std::string newMonitor() const;
  virtual std::string newMonitorNote() const;
  virtual std::string notConnected() const;
  virtual std::string onConnect() const;
  virtual std::string refreshRate() const;
  virtual std::string restoreOnConnect() const;
  virtual std::string restoreOnConnectNote() const;
  virtual std::string screenResolution() const;
  virtual std::string settingsSaved() const;
  virtual std::string toggleByHand() const;
  virtual std::string turnOffBuiltIn() const;
  virtual std::string whileConnected(std::string_view name) const;

  // Desktops page.
  virtual std::string addDesktopNote() const;
  virtual std::string askOnSwitch() const;
  virtual std::string desktopsNote() const;
  // As in hotkeysTaken(), `list` is joined before the call, while `name` stands for a single item.
  virtual std::string elsewhere(std::string_view name, std::string_view list) const;
  virtual std::string noDesktops() const;
  virtual std::string notChosen() const;
  virtual std::string now() const;
  virtual std::string windowsStay() const;

  // Trash page and app picker.
  virtual std::string allApps() const;
  virtual std::string deleteNow() const;
  // A count of days, not a date. `_days()` below gives the Russian word form that goes with such a
  // count.
  virtual std::string deletesIn(int days) const;
  // Hint of the picker's search box, which sets it when built and again on QEvent::LanguageChange.
  // Another widget that shows a text for long needs the same refresh.
  virtual std::string findApp() const;
  // The picker shows this in place of its list when no app is left, whether the query or the
  // excluded set ruled them out or there were none to begin with.
  virtual std::string nothingFound() const;
  virtual std::string restore() const;
  virtual std::string running() const;
  virtual std::string trashEmpty() const;
  virtual std::string trashNote() const;
  virtual std::string trashRailNote() const;

  // Names and labels built outside the views: templates, stack sides, display targets, usage, key caps,
  // display errors.
  virtual std::string asSystem() const;
  virtual std::string displayConfigRefused() const;
  // The error is a plain int, so this header needs no display API. displayRefused() has the same
  // signature, so calling the wrong one of the two compiles unnoticed.
  virtual std::string displayNotApplied(int code) const;
  virtual std::string displayOffUnsupported() const;
  virtual std::string displayRefused(int code) const;
  virtual std::string externalMonitor() const;
  virtual std::string grid() const;
  // The caller splits the duration: 135 minutes go in as 2 and 15. Shorter spans have entries of
  // their own, minutes() and lessThanMinute(), and the choice among them is also made before the
  // call.
  virtual std::string hoursMinutes(int h, int m) const;
  virtual std::string hz(int n) const;
  virtual std::string laptopScreen() const;
  virtual std::string lessThanMinute() const;
  virtual std::string mainAndTabs() const;
  virtual std::string mainScreen() const;
  virtual std::string maxTiles() const;
  virtual std::string minutes(int m) const;
  // Plain ints, width first: a 1920 by 1080 monitor is passed as (1920, 1080).
  virtual std::string monitorSized(int w, int h) const;
  virtual std::string noBuiltInDisplay() const;
  virtual std::string noExternalMonitor() const;
  virtual std::string oneWindow() const;
  virtual std::string sideAuto() const;
  virtual std::string sideBottom() const;
  virtual std::string sideLeft() const;
  virtual std::string sideRight() const;
  virtual std::string sideTop() const;
  virtual std::string spaceKey() const;
  virtual std::string returnKey() const;
  virtual std::string split() const;
  virtual std::string threeColumns() const;
  virtual std::string tooLow(int n) const;
  virtual std::string tooNarrow(int n) const;
  virtual std::string twoColumns() const;
  virtual std::string wideCenter() const;
};

// `n` followed by a space and the Russian word for days in the form that number needs: "1 день", "3 дня",
// "11 дней", "21 день", "0 дней". Negative counts take the form of their positive remainder.
std::string _days(int n);

}  // namespace mosaro
