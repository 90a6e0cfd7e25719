/*
 * Supplies the English wording the program shows: menu items, toasts, questions, panel and
 * settings labels, and error texts. Every method is const, reads no member data and returns its
 * own std::string, so calls can come in whatever order and the result outlives the views passed
 * in. Fixed labels are plain literals; sentences with a name, count or size are joined by concat,
 * with number and twoDigits turning integers into text and clockFields splitting a time. Inserted
 * text goes in as it arrives, with no trimming, escaping or test for emptiness, so callers hand
 * over pieces ready to show. Wording that depends on a flag, a count or a kind of trouble is
 * chosen inside the method that builds it.
 */
#include "strings/EnglishTexts.h"

#include "strings/TextFormat.h"

namespace mosaro {

// Menu-bar menu, toasts, questions and hints raised by the controller.

std::string EnglishTexts::arranged() const { return "Windows arranged"; }
// Builds one sentence about the preset and a second about its main app. With name "Work", app
// "Mail", built true and usage "2 h 5 min" the result is: Preset “Work” built. The main app is
// Mail: 2 h 5 min today. With built false the verb becomes "adjusted".
std::string EnglishTexts::arrangedNote(std::string_view name, std::string_view app, bool built,
                                       std::optional<std::string_view> usage) const {
  std::string text =
      concat({"Preset “", name, "” ", built ? "built" : "adjusted", ". The main app is ", app});
  // The test is whether usage holds a value, not whether its text is empty: an empty view still
  // takes the first branch and adds ": " and " today". Pass nullopt to get ", as it was active".
  // The second literal is wrapped in std::string so that both arms of the conditional have a
  // common type. The full stop is added afterwards because both endings need it.
  text += usage ? concat({": ", *usage, " today"}) : std::string(", as it was active");
  return text + ".";
}
std::string EnglishTexts::builtInDisplay() const { return "Built-in display"; }
std::string EnglishTexts::builtInOffAlert() const { return "Laptop screen turned off"; }
// Adjacent literals are glued together with no separator, so the space before the closing quote is
// what keeps "turns" and "back" apart. The same holds for the other long notes here; keep that
// space when rewrapping a line. The 15 seconds are plain text and do not follow a timeout that is
// changed elsewhere.
std::string EnglishTexts::builtInOffAlertNote() const {
  return "Keep it this way while a monitor is connected? Without an answer in 15 seconds, the screen turns "
         "back on.";
}
std::string EnglishTexts::close() const { return "Close"; }
// The curly quotes are part of the sentence, so name should come without quotes of its own. They
// are not ASCII: in UTF-8 each one takes three bytes, so the size() of the result is larger than
// the number of characters on screen. Measure or cut such strings by characters, not by bytes.
std::string EnglishTexts::connectedTitle(std::string_view name) const {
  return concat({"“", name, "” connected"});
}
// Adds the suffix without looking at what name already ends with or which names are in use. "Work"
// becomes "Work (copy)", and copying that gives "Work (copy) (copy)". A caller that needs unique
// names has to check for that itself.
std::string EnglishTexts::copyOf(std::string_view name) const {
  return concat({name, " (copy)"});
}
std::string EnglishTexts::count() const { return "Count"; }
// The trailing underscore is needed because delete is a C++ keyword and can't name a method.
std::string EnglishTexts::delete_() const { return "Delete"; }
// The value of n is shown as given, with nothing added, so a caller that counts desktops from zero
// must add one first; otherwise the first desktop reads "Desktop 0".
std::string EnglishTexts::desktopName(int n) const {
  return concat({"Desktop ", number(n)});
}
std::string EnglishTexts::dontArrange() const { return "Don’t Arrange"; }
std::string EnglishTexts::dontAskAgain() const { return "Don’t ask again"; }
std::string EnglishTexts::dontCount() const { return "Don’t Count"; }
std::string EnglishTexts::dontTurnOff() const { return "Don’t Turn Off"; }
std::string EnglishTexts::dropAsTab() const { return "As a Tab"; }
std::string EnglishTexts::dropSwap() const { return "Swap · Shift: as a tab"; }
std::string EnglishTexts::goneDesktop() const { return "a desktop that isn’t there now"; }
// Both values are shown as passed, with no clamping and no shift from a zero-based index. For the
// second of three hints pass 2 and 3, which gives "Hint 2 of 3".
std::string EnglishTexts::hintCounter(int n, int total) const {
  return concat({"Hint ", number(n), " of ", number(total)});
}
std::string EnglishTexts::hintDivider() const { return "Drag it and the neighboring windows resize."; }
// {key} is left in the returned text as it stands; nothing here replaces it. Whoever shows the
// hint has to handle that marker, so keep its spelling and braces when rewording the sentence.
std::string EnglishTexts::hintDrag() const { return "Hold {key} and the window snaps into a tile."; }
std::string EnglishTexts::hintStack() const { return "Let go and the windows stack as tabs."; }
std::string EnglishTexts::howToSetUp() const { return "How to Set Up"; }
// The label is "Save" although the method is called keep. The two labels that do read "Keep" come
// from keepArranged and leaveItSo, so check the returned text before swapping one for another.
std::string EnglishTexts::keep() const { return "Save"; }
std::string EnglishTexts::keepArranged() const { return "Keep"; }
// Same word as keepArranged, but held separately: rewording one leaves the other as it was.
std::string EnglishTexts::leaveItSo() const { return "Keep"; }
std::string EnglishTexts::linkNotRun() const { return "Link not run"; }
std::string EnglishTexts::linkNotRunNote() const {
  return "The link has no fresh signature. Links are signed by the mosaro command.";
}
// Progress line for one app: app "Mail", n 3 and total 12 give "Mail · 3 of 12". As in
// hintCounter, n is expected to count from one, since it is printed unchanged.
std::string EnglishTexts::measuringApp(std::string_view app, int n, int total) const {
  return concat({app, " · ", number(n), " of ", number(total)});
}
std::string EnglishTexts::measuringWindows() const { return "Measuring windows"; }
std::string EnglishTexts::menuAbout() const { return "About Mosaro"; }
std::string EnglishTexts::menuAuto() const { return "Auto Arrange"; }
std::string EnglishTexts::menuBuiltInOff() const { return "Turn Off Built-in Display"; }
std::string EnglishTexts::menuBuiltInOn() const { return "Turn On Built-in Display"; }
std::string EnglishTexts::menuCheckUpdates() const { return "Check for Updates…"; }
std::string EnglishTexts::menuClear() const { return "Turn Off Presets and Restore Windows"; }
std::string EnglishTexts::menuCopy() const { return "Copy"; }
std::string EnglishTexts::menuCut() const { return "Cut"; }
std::string EnglishTexts::menuEdit() const { return "Edit"; }
std::string EnglishTexts::menuEditor() const { return "Set Up Presets…"; }
std::string EnglishTexts::menuHide() const { return "Hide Mosaro"; }
std::string EnglishTexts::menuHideOthers() const { return "Hide Others"; }
// The version goes in without any prefix handling: "1.2" gives "Install Version 1.2…", while
// "v1.2" would give "Install Version v1.2…". The ellipsis is one character, as in the other menu
// items, not three dots.
std::string EnglishTexts::menuInstallUpdate(std::string_view version) const {
  return concat({"Install Version ", version, "…"});
}
std::string EnglishTexts::menuMinimize() const { return "Minimize"; }
std::string EnglishTexts::menuPanel() const { return "Open Panel"; }
std::string EnglishTexts::menuPaste() const { return "Paste"; }
std::string EnglishTexts::menuRedo() const { return "Redo"; }
std::string EnglishTexts::menuSelectAll() const { return "Select All"; }
std::string EnglishTexts::menuShowAll() const { return "Show All"; }
std::string EnglishTexts::menuUndo() const { return "Undo"; }
std::string EnglishTexts::menuWindow() const { return "Window"; }
std::string EnglishTexts::monitor() const { return "Monitor"; }
std::string EnglishTexts::newPresetName() const { return "New Preset"; }
std::string EnglishTexts::newPresetNote() const {
  return "It turns on by itself when you switch to this desktop.";
}
std::string EnglishTexts::newPresetTitle(std::string_view name) const {
  return concat({"New preset “", name, "”"});
}
std::string EnglishTexts::noOtherScreen() const { return "No other display"; }
std::string EnglishTexts::noOtherScreenNote() const {
  return "A window can move to another display once more than one is connected.";
}
// Differs from noPreset only in its small first letter, which suits the middle of a line. Choosing
// between the two methods spares the caller from changing case itself.
std::string EnglishTexts::noPresetLower() const { return "no preset"; }
std::string EnglishTexts::ok() const { return "OK"; }
// The order of the parameters is the reverse of the order in the sentence: wanted comes first in
// the call, actual comes first in the text. With wanted "144 Hz" and actual "60 Hz" it begins "60
// Hz is on instead of 144 Hz." Both are views of the same type, so the compiler won't notice
// swapped arguments, and the message would then say the opposite.
std::string EnglishTexts::otherModeNote(std::string_view wanted, std::string_view actual) const {
  return concat({actual, " is on instead of ", wanted,
                 ". The cable or hub probably agreed on a lower speed. Reconnect the cable, and Mosaro "
                 "switches to the right mode by itself."});
}
std::string EnglishTexts::otherModeTitle(std::string_view name) const {
  return concat({"“", name, "” connected in another mode"});
}
std::string EnglishTexts::outOfTiles() const { return "Remove from Tiles"; }
std::string EnglishTexts::presets() const { return "Presets"; }
std::string EnglishTexts::quit() const { return "Quit Mosaro"; }
std::string EnglishTexts::revertToOld() const { return "Revert"; }
// The flag picks one noun and the rest of the sentence is shared. Both nouns are plural, so "will
// be saved" fits either one. True gives "The new tiles will be saved in the “Work” preset.", which
// matches the question in saveNewTiles; false gives "sizes" and matches saveTileSizes. Use the
// same flag to choose the question, or title and note will disagree.
std::string EnglishTexts::savedInPreset(std::string_view name, bool newTiles) const {
  return concat({"The new ", newTiles ? "tiles" : "sizes", " will be saved in the “", name, "” preset."});
}
std::string EnglishTexts::saveNewTiles() const { return "Save the new tiles?"; }
std::string EnglishTexts::saveTileSizes() const { return "Save the tile sizes?"; }
std::string EnglishTexts::settingsEllipsis() const { return "Settings…"; }
std::string EnglishTexts::smartPreset() const { return "Smart Preset"; }
std::string EnglishTexts::turnBackOn() const { return "Turn Back On"; }
std::string EnglishTexts::turnOff() const { return "Turn Off"; }
std::string EnglishTexts::turnOffBuiltInQuestion() const {
  return "Turn off the built-in display while this monitor is connected?";
}
std::string EnglishTexts::usageAskText() const {
  return "Then the app you spend the most time in goes to the center. Mosaro counts only seconds per app, "
         "keeps them on this computer for 30 days and sends them nowhere.";
}
std::string EnglishTexts::usageAskTitle() const { return "Count time in apps?"; }
std::string EnglishTexts::whichPreset() const { return "Which preset should this desktop use?"; }
std::string EnglishTexts::windowKeepsSize() const { return "This window doesn’t resize"; }
// The app name appears in quotes in the middle of the sentence, so pass the bare display name. The
// wording says the window was moved but not resized, so it fits only when the move itself went
// through.
std::string EnglishTexts::windowKeepsSizeNote(std::string_view app) const {
  return concat({"“", app, "” doesn’t let this window change size, so Mosaro only moved it."});
}
std::string EnglishTexts::settingsNotRead() const { return "Settings not read"; }
// Joins path and reason with a colon and adds the full stop itself, so reason should not end with
// one. The closing sentence warns that the whole run works without saving, not just that one read
// failed.
std::string EnglishTexts::settingsNotReadNote(std::string_view path, std::string_view reason) const {
  return concat({path, ": ", reason, ". Changes made in this run won’t be saved."});
}
std::string EnglishTexts::settingsNotSaved() const { return "Settings not saved"; }
// Turns the kind of trouble into a message that also says when saving will be tried again. Not
// every argument is used each time: diskFull ignores both folder and reason, readOnly and
// notAllowed show only folder, and the remaining cases show only reason. Pass all of them anyway,
// since the choice is made here.
std::string EnglishTexts::settingsNotSavedNote(SaveTrouble trouble, std::string_view folder,
                                               std::string_view reason) const {
  // There is no default label, so compilers that check switches over enums can warn when a new
  // SaveTrouble value has no case. Such a value would still get a message, because control would
  // drop out of the switch to the general text below.
  switch (trouble) {
    case SaveTrouble::diskFull:
      return "The disk is full. Mosaro will save your settings as soon as there’s room on it again.";
    case SaveTrouble::readOnly:
      return concat({"The disk holding “", folder,
                     "” is read-only. Mosaro will save your settings as soon as it can write there again."});
    case SaveTrouble::notAllowed:
      return concat({"Mosaro isn’t allowed to write in “", folder,
                     "”. It will save your settings as soon as it can."});
    // Leaves the switch on purpose to reach the shared return after it. That return also covers a
    // value that matches no case, so the method ends with a string on every path.
    case SaveTrouble::other: break;
    // This promise differs from the general one: the next attempt is tied to a change in the
    // settings, not made on its own. Keep the two endings apart, or the user is told to expect a
    // retry of the wrong kind.
    case SaveTrouble::ours: return concat({reason, ". Mosaro will try again when the settings change."});
  }
  // As in settingsNotReadNote, the full stop after reason is added here. The reason "Input/output
  // error" gives "Input/output error. Mosaro will try to save them again."
  return concat({reason, ". Mosaro will try to save them again."});
}
std::string EnglishTexts::startAfresh() const { return "Start Afresh"; }

// Menu-bar panel.

std::string EnglishTexts::accessNote() const {
  return "The window manager doesn’t list its windows (EWMH), so Mosaro can’t move them. Mosaro starts as "
         "soon as a window manager that lists them runs.";
}
std::string EnglishTexts::accessTitle() const { return "Mosaro needs access to manage windows"; }
std::string EnglishTexts::activeWindow() const { return "Active window"; }
// Reads "Check Again", not "Allow". This fits accessNote, where the obstacle is a window manager
// that doesn't list its windows, so there is nothing to allow.
std::string EnglishTexts::allow() const { return "Check Again"; }
std::string EnglishTexts::allPresets() const { return "All presets"; }
std::string EnglishTexts::asBefore() const { return "Return to previous"; }
// A bare state word in lower case, meant to stand beside other text. displayOff returns the same
// word for the Displays page; a change to one does not reach the other.
std::string EnglishTexts::builtInOff() const { return "off"; }
std::string EnglishTexts::builtInSwitch() const { return "Built-in display on"; }
std::string EnglishTexts::centered() const { return "Center"; }
std::string EnglishTexts::changed() const { return "changed"; }
std::string EnglishTexts::editor() const { return "Editor"; }
std::string EnglishTexts::fullScreen() const { return "Fill screen"; }
std::string EnglishTexts::leftHalf() const { return "Left half"; }
// Lower case, as a mark beside a name. newPresetTile gives "New" and newPresetName gives "New
// Preset", so the three are not interchangeable even though their names are close.
std::string EnglishTexts::newPreset() const { return "new"; }
std::string EnglishTexts::noActiveWindow() const { return "none"; }
std::string EnglishTexts::noPreset() const { return "No preset"; }
std::string EnglishTexts::noPresetsYet() const {
  return "No presets yet. Create the first one in the editor.";
}
std::string EnglishTexts::notRetina() const { return "not HiDPI"; }
std::string EnglishTexts::oneScreenOnly() const { return "Only one display is connected"; }
std::string EnglishTexts::otherPreset() const { return "Other preset"; }
std::string EnglishTexts::otherScreen() const { return "Move to other display"; }
std::string EnglishTexts::presetOff() const { return "Preset off"; }
std::string EnglishTexts::presetOn() const { return "Preset on"; }
std::string EnglishTexts::remove() const { return "Remove"; }
std::string EnglishTexts::resolution() const { return "Resolution and refresh rate"; }
// Same text as revertToOld, yet independent of it, so rewording has to be done in both places if
// the two should stay alike.
std::string EnglishTexts::revert() const { return "Revert"; }
std::string EnglishTexts::rightHalf() const { return "Right half"; }
std::string EnglishTexts::thisDesktop() const { return "This desktop"; }
std::string EnglishTexts::update() const { return "Update"; }
std::string EnglishTexts::updateNote() const {
  return "Mosaro updates in a minute and opens again. Presets and settings stay.";
}
// No full stop at the end, as this is a title. updateReadyNote has the same words with a full stop
// for use as running text, so "1.2" gives "Version 1.2 is available" here and "Version 1.2 is
// available." there.
std::string EnglishTexts::updateTitle(std::string_view version) const {
  return concat({"Version ", version, " is available"});
}

// Editor window: rail, preset strip and canvas.

std::string EnglishTexts::addAppHint() const { return "Double-click\nto add an app"; }
std::string EnglishTexts::apply() const { return "Apply"; }
std::string EnglishTexts::cancel() const { return "Cancel"; }
std::string EnglishTexts::createPreset() const { return "Create Preset"; }
// The week is written into the sentence. trashNote states the same period as 7 days, and deletesIn
// shows a number from the caller, so a change to how long presets are kept means editing both
// notes as well.
std::string EnglishTexts::deleteNote() const {
  return "The preset stays in the Trash for a week, and you can restore it from there.";
}
std::string EnglishTexts::deletePreset() const { return "Delete Preset"; }
// Only the name varies, and it isn't checked: an empty one gives “” with nothing between the
// quotes. If a preset can lack a name, pass a substitute such as the text from unnamed.
std::string EnglishTexts::deleteQuestion(std::string_view name) const {
  return concat({"Delete “", name, "”?"});
}
std::string EnglishTexts::desktops() const { return "Desktops"; }
std::string EnglishTexts::desktopsShort() const { return "Desktops"; }
std::string EnglishTexts::displays() const { return "Displays"; }
std::string EnglishTexts::duplicate() const { return "Duplicate"; }
// The size is fixed text, not read from a monitor. If the layout for an absent monitor is drawn at
// another size, this sentence has to be edited by hand.
std::string EnglishTexts::monitorAbsent() const {
  return "The monitor isn’t connected: the layout is shown at 3440 × 1440, and the preset goes to the main "
         "display.";
}
std::string EnglishTexts::newPresetTile() const { return "New"; }
std::string EnglishTexts::noPresetsForDisplay() const { return "No presets for this display yet."; }
std::string EnglishTexts::presetActive() const { return "Preset on"; }
std::string EnglishTexts::presetName() const { return "Preset name"; }
std::string EnglishTexts::rename() const { return "Rename"; }
std::string EnglishTexts::settings() const { return "Settings"; }
std::string EnglishTexts::templates() const { return "Templates"; }
std::string EnglishTexts::trash() const { return "Trash"; }
std::string EnglishTexts::unnamed() const { return "Untitled"; }

// Tile and preset inspectors.

std::string EnglishTexts::add() const { return "Add"; }
std::string EnglishTexts::alongEdge() const { return "Along the edge"; }
// A word that can stand where a number would. stepSize takes its sides as text, so this fits
// there: w "8" with this as h gives "step 8 × any".
std::string EnglishTexts::anyStep() const { return "any"; }
std::string EnglishTexts::anyWindowOf(std::string_view app) const {
  return concat({"Any ", app, " window"});
}
std::string EnglishTexts::apps() const { return "Apps"; }
std::string EnglishTexts::ask() const { return "Ask"; }
std::string EnglishTexts::asTabs() const { return "As Tabs"; }
std::string EnglishTexts::deleteTile() const { return "Delete Tile"; }
std::string EnglishTexts::desktopEdits() const { return "Changes on the desktop"; }
std::string EnglishTexts::gaps() const { return "Gaps between windows"; }
std::string EnglishTexts::highlightedOnScreen() const { return "Window highlighted on screen"; }
std::string EnglishTexts::hoverToHighlight() const { return "Point at a window and it lights up on screen."; }
// Inside this method apps means the parameter, which hides the member function of that name. It is
// a single piece of text: to mention two apps the caller joins them first, for example "Mail,
// Notes", which gives: in the “Mail, Notes” tile.
std::string EnglishTexts::inOtherTile(std::string_view apps) const {
  return concat({"in the “", apps, "” tile"});
}
std::string EnglishTexts::inThisTile() const { return "in this tile"; }
std::string EnglishTexts::inTurn() const { return "windows in turn"; }
std::string EnglishTexts::leftAndRight() const { return "Left and Right"; }
// Takes both sides as text, so rounding, units and a word in place of an unknown side are up to
// the caller. Width comes first: "800" and "600" give "max. 800 × 600". minSize and stepSize
// follow the same order.
std::string EnglishTexts::maxSize(std::string_view w, std::string_view h) const {
  return concat({"max. ", w, " × ", h});
}
std::string EnglishTexts::measure() const { return "Measure"; }
std::string EnglishTexts::measureFailed(std::string_view app) const {
  return concat({"The “", app, "” window couldn’t be measured. Try again."});
}
std::string EnglishTexts::measureNoAccess() const {
  return "To measure windows, Mosaro needs access to them.";
}
std::string EnglishTexts::measureNote() const {
  return "Mosaro briefly shrinks and grows the app’s window, then puts it back.";
}
// Covers several reasons for not finding a window in one message: the app has none open, it is on
// another desktop, or it is minimized. The text therefore says Mosaro doesn't see a window instead
// of claiming that none exists.
std::string EnglishTexts::measureNoWindow(std::string_view app) const {
  return concat({"Mosaro doesn’t see a “", app,
                 "” window on this desktop. If it’s open, bring it to this desktop, restore it if it’s "
                 "minimized, and try again."});
}
std::string EnglishTexts::minSize(std::string_view w, std::string_view h) const {
  return concat({"min. ", w, " × ", h});
}
std::string EnglishTexts::minUnknown() const { return "minimum size unknown"; }
std::string EnglishTexts::movesNeighbours() const { return "Neighboring Windows Resize"; }
std::string EnglishTexts::neighboursGrow() const { return "Neighboring Tiles Take the Space"; }
std::string EnglishTexts::noAppsYet() const { return "No apps yet. Double-click the tile or click Add."; }
std::string EnglishTexts::notInPreset() const { return "not in the preset"; }
std::string EnglishTexts::onlyThisWindow() const { return "Only This Window Resizes"; }
std::string EnglishTexts::onNoDesktop() const {
  return "On none yet. A preset is chosen on the Desktops page or the first time you switch to a desktop.";
}
std::string EnglishTexts::placeStaysEmpty() const { return "The Tile Stays Empty"; }
std::string EnglishTexts::presetHint() const {
  return "Select a tile in the layout to assign apps, set an exact size or split it. Drag the borders: the "
         "parts move separately and snap, and the circle where they meet moves the whole line.";
}
std::string EnglishTexts::remember() const { return "Remember"; }
std::string EnglishTexts::removeFromTile() const { return "Remove from Tile"; }
std::string EnglishTexts::resetOwnSize() const { return "Reset Own Window Size"; }
std::string EnglishTexts::screen() const { return "Screen"; }
std::string EnglishTexts::severalWindows() const { return "Several windows in a tile"; }
std::string EnglishTexts::sideBySide() const { return "Side by Side"; }
std::string EnglishTexts::sideBySideNote() const {
  return "The windows share the tile equally.";
}
std::string EnglishTexts::size() const { return "Size"; }
std::string EnglishTexts::tileWidth() const { return "Width"; }
std::string EnglishTexts::tileHeight() const { return "Height"; }
std::string EnglishTexts::stepSize(std::string_view w, std::string_view h) const {
  return concat({"step ", w, " × ", h});
}
std::string EnglishTexts::tabsNote() const {
  return "The windows lie on top of each other across the whole tile, with tabs of app icons beside them: a "
         "click brings the app to the front, another click its next window. The tab strip can be dragged to "
         "another edge of the tile and along it.";
}
std::string EnglishTexts::tile() const { return "Tile"; }
std::string EnglishTexts::topAndBottom() const { return "Top and Bottom"; }
std::string EnglishTexts::whenAppClosed() const { return "When an app is closed"; }
std::string EnglishTexts::wholePreset() const { return "Preset"; }
std::string EnglishTexts::windowEdge() const { return "Dragging a window edge"; }
std::string EnglishTexts::windowEdgeNote() const { return "Hold Super to do the opposite this time."; }
// "open" reads the same for one window and for many, so no singular form has to be chosen here,
// unlike in deletesIn.
std::string EnglishTexts::windowOpen(int n) const {
  return concat({"Window · ", number(n), " open"});
}
// The noun stays plural whatever n is, because it names the group and the count follows
// separately: app "Mail" and n 3 give "Mail windows · 3 open".
std::string EnglishTexts::windowsOf(std::string_view app, int n) const {
  return concat({app, " windows · ", number(n), " open"});
}

// Settings page.

std::string EnglishTexts::app() const { return "App"; }
std::string EnglishTexts::appearance() const { return "Appearance"; }
std::string EnglishTexts::appTime() const { return "Time in apps"; }
std::string EnglishTexts::autoMeasure() const { return "Measure window sizes automatically"; }
// Explains a visible side effect: the user sees the app's window shrink and grow before Smart
// Preset runs. measureNote describes the same movement for a measurement started by hand, so keep
// the two consistent.
std::string EnglishTexts::autoMeasureNote() const {
  return "Before Smart Preset, Mosaro measures each new app once by briefly shrinking and growing its "
         "window, so no tile ends up smaller than the window allows.";
}
std::string EnglishTexts::autoMode() const { return "Rearrange tiles when windows open and close"; }
std::string EnglishTexts::autoModeNote() const {
  return "Presets also turn on by themselves when a monitor is connected and when you switch desktops.";
}
std::string EnglishTexts::change() const { return "Change"; }
std::string EnglishTexts::checkNow() const { return "Check Now"; }
std::string EnglishTexts::commandLinks() const { return "Command links"; }
std::string EnglishTexts::mosaroCommand() const { return "The mosaro command"; }
// The path is put in the middle of the text, followed at once by a full stop, so it should arrive
// without punctuation. The 30 seconds, the example commands and the name mosaro are literals: if
// the signature's lifetime or the command's syntax changes, this help text doesn't change with it.
// linkNotRunNote tells the user about the same signature rule when a link is turned down.
std::string EnglishTexts::mosaroCommandNote(std::string_view path) const {
  return concat({"Mosaro runs only links that the mosaro command signed within the last 30 seconds. Mosaro "
                 "writes the command at every start to ",
                 path,
                 ". Call it by that path, or put a link to it into a folder on your PATH. For example, "
                 "mosaro layout 1 turns on the first preset, and mosaro action left-half moves the focused "
                 "window to the left half. Without arguments it lists what it can do."});
}
std::string EnglishTexts::countAppTime() const { return "Count which apps I use longest"; }
// The 30 days are repeated in usageAskText and weekStatsNote, along with the promise that the data
// stays on this computer. These three texts have to change together, since the user reads them as
// one commitment about the counted time.
std::string EnglishTexts::countAppTimeNote() const {
  return "The main app gets more space. Kept for 30 days, only on this computer.";
}
std::string EnglishTexts::dark() const { return "Dark"; }
std::string EnglishTexts::dividers() const { return "Dividers between windows"; }
std::string EnglishTexts::dividersNote() const {
  return "A handle on the border between tiles: drag it and the neighboring windows resize.";
}
std::string EnglishTexts::done() const { return "Done"; }
std::string EnglishTexts::eraseCounted() const { return "Erase Everything Counted"; }
std::string EnglishTexts::gestureHints() const { return "Gesture hints"; }
std::string EnglishTexts::gestureHintsNote() const { return "Shown until you try a gesture yourself."; }
std::string EnglishTexts::hotkeys() const { return "Keyboard shortcuts"; }
// The list is one ready-made string: separators between shortcuts come from the caller, and only
// the closing full stop is added here. With an empty list the sentence would end in ": .", so ask
// for it only when at least one shortcut is taken.
std::string EnglishTexts::hotkeysTaken(std::string_view list) const {
  return concat({"Taken by another app and not working: ", list, "."});
}
std::string EnglishTexts::language() const { return "Language"; }
std::string EnglishTexts::launch() const { return "Startup"; }
std::string EnglishTexts::launchAtLoginNote() const {
  return "Mosaro opens by itself when you log in.";
}
std::string EnglishTexts::leftRightHalf() const { return "Left and right half"; }
std::string EnglishTexts::light() const { return "Light"; }
std::string EnglishTexts::liveResize() const { return "Resize windows while dragging"; }
std::string EnglishTexts::liveResizeNote() const {
  return "When off, only the tile outlines move while you drag a divider, and the windows settle when you "
         "let go. Some apps lag when they are resized live.";
}
// Writes a 12-hour clock with a short weekday and month, in the English order with the month
// before the day. The time is already local, so no time zone is applied here; a caller holding
// system time has to convert it first. With weekday 1, month 3, day 5, hour 0 and minute 7 the
// text is "Tue Mar 5 12:07 AM".
std::string EnglishTexts::menuBarClock(std::chrono::local_seconds time) const {
  // The order of both tables is tied to the numbers from clockFields: weekday is used directly as
  // an index, so 0 must mean Monday and 6 Sunday. The entries can't be reordered to start the week
  // on Sunday without also changing the index.
  static constexpr std::string_view kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const ClockFields clock = clockFields(time);
  // A 12-hour clock has no hour 0, so a remainder of zero is shown as 12. Hour 0 gives 12, hour 9
  // stays 9, hour 12 gives 12 and hour 13 gives 1. The original value in clock.hour is still
  // needed below to tell morning from afternoon.
  const int hour = clock.hour % 12 == 0 ? 12 : clock.hour % 12;
  // Months count from one, hence the minus one: month 3 reads entry 2, "Mar". Neither index is
  // checked, so weekday must lie in 0 to 6 and month in 1 to 12. AM or PM is decided from the
  // 24-hour value, not from the converted hour, so 0 is AM and 12 is PM. The minute goes through
  // twoDigits so that five past nine reads 9:05.
  return concat({kWeekdays[clock.weekday], " ", kMonths[clock.month - 1], " ", number(clock.day), " ",
                 number(hour), ":", twoDigits(clock.minute), clock.hour < 12 ? " AM" : " PM"});
}
std::string EnglishTexts::needModifier() const { return "Needs Ctrl, Alt or Super."; }
std::string EnglishTexts::noShortcut() const { return "None"; }
std::string EnglishTexts::noSystemTiling() const { return "Don’t let the window manager tile windows at screen edges"; }
std::string EnglishTexts::noSystemTilingNote() const {
  return "Window managers keep their own edge snapping settings: switch it off there. Mosaro puts back a tiled "
         "window that something else snapped to a screen edge.";
}
std::string EnglishTexts::nothingCounted() const { return "Nothing counted yet."; }
std::string EnglishTexts::openSettings() const { return "Open Settings"; }
std::string EnglishTexts::presetByNumber() const { return "Preset by number"; }
std::string EnglishTexts::pressShortcut() const { return "Press a shortcut…"; }
std::string EnglishTexts::recordHint() const { return "Esc to cancel · Backspace to clear"; }
std::string EnglishTexts::recordingAllowed() const { return "✓ Window pictures available"; }
// Composite is the X extension that keeps window contents in off-screen storage, where another
// client can read them as pictures. The second sentence describes the fallback: windows still
// reach their places, only without the glide that smoothMovesNote promises.
std::string EnglishTexts::recordingNeeded() const {
  return "Window pictures need the Composite extension of the X server. Until then, windows jump into place.";
}
std::string EnglishTexts::replace() const { return "Replace"; }
std::string EnglishTexts::smoothMoves() const { return "Move windows smoothly"; }
std::string EnglishTexts::smoothMovesNote() const {
  return "Windows glide into place. Pictures of the windows are kept only in memory and only during the "
         "animation.";
}
std::string EnglishTexts::tabBar() const { return "Tab bar"; }
std::string EnglishTexts::tabBarInside() const { return "Inside the Window"; }
std::string EnglishTexts::tabBarLastUsed() const { return "Same as Last Time"; }
std::string EnglishTexts::tabBarNote() const {
  return "Where a new stack’s tab bar appears. You can drag a tab bar inside the window or out of it.";
}
std::string EnglishTexts::tabBarOutside() const { return "Outside the Window"; }
// The shortcut comes first and the action that holds it second: caps "Ctrl+K" and title "Left
// half" give: Ctrl+K is already used for “Left half”. The full stop comes after the closing quote,
// because title is a label and not a sentence.
std::string EnglishTexts::takenBy(std::string_view caps, std::string_view title) const {
  return concat({caps, " is already used for “", title, "”."});
}
std::string EnglishTexts::thirds() const { return "Thirds of the screen"; }
std::string EnglishTexts::thisWeek() const { return "This week"; }
std::string EnglishTexts::today() const { return "Today"; }
std::string EnglishTexts::topBottomHalf() const { return "Top and bottom half"; }
std::string EnglishTexts::twoThirds() const { return "Two thirds of the screen"; }
std::string EnglishTexts::updateReadyNote(std::string_view version) const {
  return concat({"Version ", version, " is available."});
}
std::string EnglishTexts::updates() const { return "Updates"; }
std::string EnglishTexts::updatesNote() const { return "Mosaro checks for updates once a day."; }
std::string EnglishTexts::updatesOffNote() const {
  return "This build doesn’t update: it was made for development.";
}
// The parameter version hides the method's own name inside the body, so the text joined here is
// the argument. Version "1.2" and build "34" give "Version 1.2 (34)"; an empty build would leave a
// pair of empty brackets.
std::string EnglishTexts::version(std::string_view version, std::string_view build) const {
  return concat({"Version ", version, " (", build, ")"});
}
std::string EnglishTexts::weekStats() const { return "Weekly statistics"; }
std::string EnglishTexts::weekStatsNote() const {
  return "Only the seconds an app is in front while the computer is in use are counted. No window titles, "
         "only on this computer, for 30 days.";
}
std::string EnglishTexts::windows() const { return "Windows"; }

// Displays page.

std::string EnglishTexts::applyNow() const { return "Apply Now"; }
std::string EnglishTexts::askedOnConnect() const { return "Mosaro will ask the next time it’s connected."; }
// Recovery advice for a user who may have no working screen, so it names a keyboard route besides
// the menu. The shortcut is written out as literal text: if its keys change, edit them here too,
// or the advice sends the user to keys that do nothing.
std::string EnglishTexts::builtInDark() const {
  return "If the built-in display stays dark, connect a monitor and turn the display on from the Mosaro "
         "menu or with Ctrl+Alt+Super+D. Without a monitor, log out and back in or restart the computer: a new "
         "session starts with the built-in display on.";
}
std::string EnglishTexts::builtInSafety() const {
  return "If the monitor disconnects, the computer sleeps or Mosaro quits, the built-in display turns back on "
         "by itself.";
}
std::string EnglishTexts::builtInStillOn() const { return "The built-in display is still on"; }
std::string EnglishTexts::builtInUnavailable() const {
  return "This display server doesn’t allow turning off the built-in display.";
}
std::string EnglishTexts::displayOff() const { return "off"; }
std::string EnglishTexts::mainDisplay() const { return "main"; }
std::string EnglishTexts::newMonitor() const { return "New monitor"; }
std::string EnglishTexts::newMonitorNote() const {
  return "Mosaro asks whether to turn off the built-in display while it is connected.";
}
std::string EnglishTexts::notConnected() const { return "not connected"; }
std::string EnglishTexts::onConnect() const { return "Connecting"; }
std::string EnglishTexts::refreshRate() const { return "Refresh rate"; }
std::string EnglishTexts::restoreOnConnect() const { return "Restore on connect"; }
// Lists both moments when restoring happens and both things restored: the display mode and the
// places of windows outside the preset. Windows that belong to the preset are left out of this
// promise on purpose of the wording, so don't shorten it to "all windows".
std::string EnglishTexts::restoreOnConnectNote() const {
  return "After a monitor is connected and after sleep: the resolution and refresh rate chosen for the "
         "monitor, and where windows outside the preset were.";
}
std::string EnglishTexts::screenResolution() const { return "Resolution"; }
std::string EnglishTexts::settingsSaved() const { return "settings saved"; }
std::string EnglishTexts::toggleByHand() const { return "Turn on or off by hand"; }
std::string EnglishTexts::turnOffBuiltIn() const { return "Turn off built-in display"; }
// The name stands without quotes here, unlike in connectedTitle, so the sentence also reads well
// with a plain description such as the text from externalMonitor.
std::string EnglishTexts::whileConnected(std::string_view name) const {
  return concat({"While ", name, " is connected."});
}

// Desktops page.

std::string EnglishTexts::addDesktopNote() const {
  return "To add or remove a desktop, change the number of desktops in the window manager’s settings.";
}
std::string EnglishTexts::askOnSwitch() const { return "Ask When Switching"; }
std::string EnglishTexts::desktopsNote() const {
  return "When you switch to a desktop, its preset turns on. A desktop can have its own preset on each "
         "display.";
}
// Says that a display is absent and then what belongs to it. As with hotkeysTaken, list arrives
// already joined and the full stop is added here; an empty list would leave "There: ." at the end,
// so call it only when there is something to name.
std::string EnglishTexts::elsewhere(std::string_view name, std::string_view list) const {
  return concat({name, " isn’t connected. There: ", list, "."});
}
std::string EnglishTexts::noDesktops() const { return "The window manager didn’t report the list of desktops."; }
std::string EnglishTexts::notChosen() const { return "Not Chosen"; }
std::string EnglishTexts::now() const { return "now"; }
std::string EnglishTexts::windowsStay() const { return "Windows Stay Where They Are"; }

// Trash page and app picker.

std::string EnglishTexts::allApps() const { return "All apps"; }
std::string EnglishTexts::deleteNow() const { return "Delete Now"; }
// Only exactly 1 takes the singular: 1 gives "Deleted in 1 day", while 0 and 7 give "0 days" and
// "7 days". Zero has no wording of its own, so a caller that wants to say "today" must handle it
// before calling.
std::string EnglishTexts::deletesIn(int days) const {
  return concat({"Deleted in ", number(days), days == 1 ? " day" : " days"});
}
std::string EnglishTexts::findApp() const { return "Find an app"; }
std::string EnglishTexts::nothingFound() const { return "Nothing found"; }
std::string EnglishTexts::restore() const { return "Restore"; }
std::string EnglishTexts::running() const { return "Running"; }
std::string EnglishTexts::trashEmpty() const { return "The Trash is empty."; }
std::string EnglishTexts::trashNote() const {
  return "Deleted presets stay here for 7 days, then they are deleted for good. Presets with an automatic "
         "name that weren’t used for a week land here by themselves.";
}
std::string EnglishTexts::trashRailNote() const {
  return "Trash appears in the sidebar only when there’s something in it.";
}

// Names and labels built outside the views: templates, stack sides, display targets, usage, key caps,
// display errors.

std::string EnglishTexts::asSystem() const { return "Match System"; }
std::string EnglishTexts::displayConfigRefused() const {
  return "The X server didn’t allow changing the display settings";
}
// The code is shown as a bare number, useful in a report but not explained to the user. There is
// no closing full stop, unlike in most notes, so this can be followed by other punctuation.
// displayRefused has the same form but says the server refused, so pick the one that matches what
// happened.
std::string EnglishTexts::displayNotApplied(int code) const {
  return concat({"The X server didn’t apply the change (code ", number(code), ")"});
}
std::string EnglishTexts::displayOffUnsupported() const {
  return "This display server doesn’t allow turning screens off";
}
std::string EnglishTexts::displayRefused(int code) const {
  return concat({"The X server refused (code ", number(code), ")"});
}
std::string EnglishTexts::externalMonitor() const { return "External monitor"; }
std::string EnglishTexts::grid() const { return "Grid 2 × 2"; }
// Expects the time already split: 125 minutes must arrive as h 2 and m 5 and then read "2 h 5
// min". Nothing is carried over, so h 0 and m 75 would read "0 h 75 min". For times under an hour
// there is minutes, and below one minute lessThanMinute.
std::string EnglishTexts::hoursMinutes(int h, int m) const {
  return concat({number(h), " h ", number(m), " min"});
}
// Takes a whole number, so round a fractional refresh rate before the call. Passing 59.94 directly
// would convert it to int by dropping the fraction and show 59 Hz instead of 60.
std::string EnglishTexts::hz(int n) const {
  return concat({number(n), " Hz"});
}
std::string EnglishTexts::laptopScreen() const { return "Laptop screen"; }
std::string EnglishTexts::lessThanMinute() const { return "less than a minute"; }
std::string EnglishTexts::mainAndTabs() const { return "Main + Tabs"; }
std::string EnglishTexts::mainScreen() const { return "Main display"; }
// The limit of 12 is written into the text and is not derived from a constant, so it must be
// updated together with the limit on tiles.
std::string EnglishTexts::maxTiles() const { return "Already 12 tiles, the most there can be"; }
std::string EnglishTexts::minutes(int m) const {
  return concat({number(m), " min"});
}
std::string EnglishTexts::monitorSized(int w, int h) const {
  return concat({"Monitor ", number(w), " × ", number(h)});
}
std::string EnglishTexts::noBuiltInDisplay() const { return "Couldn’t find the built-in screen"; }
std::string EnglishTexts::noExternalMonitor() const {
  return "No external monitor: the only screen can’t be turned off";
}
std::string EnglishTexts::oneWindow() const { return "One Window"; }
std::string EnglishTexts::sideAuto() const { return "Auto"; }
std::string EnglishTexts::sideBottom() const { return "Bottom"; }
std::string EnglishTexts::sideLeft() const { return "Left"; }
std::string EnglishTexts::sideRight() const { return "Right"; }
std::string EnglishTexts::sideTop() const { return "Top"; }
std::string EnglishTexts::spaceKey() const { return "Space"; }
std::string EnglishTexts::returnKey() const { return "Return"; }
std::string EnglishTexts::split() const { return "Split"; }
std::string EnglishTexts::threeColumns() const { return "Three Columns"; }
// Here n is the smallest height allowed for a half, not the height the tile has now: 100 gives "a
// half would be under 100 pt high". tooNarrow says the same about width, so the choice between
// them depends on the direction of the split.
std::string EnglishTexts::tooLow(int n) const {
  return concat({"The tile is too short: a half would be under ", number(n), " pt high"});
}
std::string EnglishTexts::tooNarrow(int n) const {
  return concat({"The tile is too narrow: a half would be under ", number(n), " pt wide"});
}
std::string EnglishTexts::twoColumns() const { return "Two Columns"; }
std::string EnglishTexts::wideCenter() const { return "Wide Center"; }

}  // namespace mosaro
