/*
 * Supplies the English wording for the table that AccountTexts defines in Russian. Calls arrive
 * through a reference to the base class, and the virtual call picks these bodies once English is
 * current. As in the base, each call returns a new string and nothing is stored, so the methods
 * can be called in any order. The two tables must agree in meaning and in the arguments they use,
 * because the calling code does not know which one answers.
 */
#include "strings/EnglishAccountTexts.h"

#include "strings/TextFormat.h"

namespace mosaro {

// Onboarding pages.

std::string EnglishAccountTexts::welcomeTitle() const { return "A place for every window"; }
// The first literal ends in a space because the compiler joins the pieces directly; without it the
// words would run together.
std::string EnglishAccountTexts::welcomeText() const {
  return "Set the layout once, and Mosaro keeps it on every desktop and monitor. Setup takes a couple of "
         "minutes.";
}
std::string EnglishAccountTexts::accessStepTitle() const { return "Access to manage windows"; }
// Makes the same statement about what is read as the Russian text. The apostrophes are typographic
// (’), as in the other English entries here, so a search with a plain ' misses them.
std::string EnglishAccountTexts::accessStepText() const {
  return "To arrange windows, Mosaro asks the window manager for their position, size and titles, and "
         "doesn’t read what’s in them. Nothing needs to be allowed for this.";
}
// Button and choice labels capitalise their main words, as here, while page headings such as
// accessStepTitle() capitalise only the first.
std::string EnglishAccountTexts::openSystemSettings() const { return "Check Again"; }
// Reports a finding about the window manager, not a missing permission, since accessStepText() has
// just said that nothing needs to be allowed.
std::string EnglishAccountTexts::waitingPermission() const { return "The window manager doesn’t list its windows"; }
std::string EnglishAccountTexts::granted() const { return "Access granted"; }
std::string EnglishAccountTexts::recordTitle() const { return "Smooth window moves"; }
// Split over three literals, so two of them carry the joining space. The promise that pictures are
// never saved must stay in step with the Russian text and with what the program does.
std::string EnglishAccountTexts::recordText() const {
  return "Pictures of the windows let them glide into their tiles. The X server gives them through its "
         "Composite extension; they exist only in memory and only during the animation: nothing is saved to "
         "disk.";
}
std::string EnglishAccountTexts::recordNotGranted() const { return "Window pictures aren’t available"; }
// Describes the effect of the missing extension and lets the user go on, so the step reads as
// optional.
std::string EnglishAccountTexts::recordRestartNote() const {
  return "Without the Composite extension windows jump into place. You can skip this step.";
}
std::string EnglishAccountTexts::presetTitle() const { return "Arrange the windows on this desktop?"; }
std::string EnglishAccountTexts::smart() const { return "Smart Preset"; }
std::string EnglishAccountTexts::smartSub() const { return "Tiles for the open windows"; }
// "Open now" matters: the tiles are chosen for the present windows, and the next sentence tells
// the user that the choice is not final.
std::string EnglishAccountTexts::smartNote() const {
  return "Mosaro picks tiles for the windows open now. You can change the preset any time.";
}
std::string EnglishAccountTexts::template_() const { return "Template"; }
// The spelling is American, here in "center" and in "neighbors" in dividerNote(); new texts should
// follow it.
std::string EnglishAccountTexts::templateSub() const {
  return "Two or three columns, the main one in the center";
}
std::string EnglishAccountTexts::templateNote() const {
  // Shares its last sentence with smartNote(), as the Russian pair does.
  return "The windows go into a ready-made grid. You can change the preset any time.";
}
std::string EnglishAccountTexts::draw() const { return "Draw It Yourself"; }
std::string EnglishAccountTexts::drawSub() const { return "Opens the preset editor"; }
std::string EnglishAccountTexts::drawNote() const {
  return "The editor opens: split the screen into tiles the way you like.";
}
std::string EnglishAccountTexts::gesturesTitle() const { return "Three gestures worth knowing"; }
std::string EnglishAccountTexts::gesturesText() const {
  return "You can try them right now on your own windows.";
}
std::string EnglishAccountTexts::optionDrag() const { return "Alt + drag"; }
// Repeats the key named in optionDrag(), so both entries change if the modifier does.
std::string EnglishAccountTexts::optionDragNote() const {
  return "Hold Alt and drag a window: it snaps into a tile.";
}
std::string EnglishAccountTexts::divider() const { return "Divider"; }
std::string EnglishAccountTexts::dividerNote() const {
  return "Drag the border between windows and the neighbors resize.";
}
std::string EnglishAccountTexts::stack() const { return "Stack"; }
std::string EnglishAccountTexts::stackNote() const {
  // Explains the word "Stack" by its result, tabs, because the title alone does not say what
  // happens to the windows.
  return "Drop a window on another, and they become tabs.";
}
std::string EnglishAccountTexts::doneTitle() const { return "All set"; }
std::string EnglishAccountTexts::doneText() const {
  return "Mosaro lives in the system tray: presets, the editor and settings are there. The main actions "
         "work from the keyboard.";
}
// Written as a sentence and not in title case, unlike the button labels.
std::string EnglishAccountTexts::launchAtLogin() const { return "Open Mosaro at login"; }

// Onboarding footer buttons and step counter.

std::string EnglishAccountTexts::start() const { return "Start"; }
std::string EnglishAccountTexts::back() const { return "Back"; }
// Reads "Continue", not "Next", and so matches continueSetup(), as the Russian table does with its
// own word.
std::string EnglishAccountTexts::next() const { return "Continue"; }
std::string EnglishAccountTexts::skip() const { return "Skip"; }
std::string EnglishAccountTexts::arrange() const { return "Arrange"; }
std::string EnglishAccountTexts::openEditor() const { return "Open Editor"; }
std::string EnglishAccountTexts::finish() const { return "Done"; }
// stepOf(2, 5) gives "Step 2 of 5". The numbers are neither shifted nor compared, so the caller
// passes a step counted from one.
std::string EnglishAccountTexts::stepOf(int n, int total) const {
  return concat({"Step ", number(n), " of ", number(total)});
}

// Illustrations and the shortcut list of the last onboarding page.

std::string EnglishAccountTexts::accessibility() const { return "Windows"; }
// Names the window manager, in line with the access page, which describes the same source of
// window data.
std::string EnglishAccountTexts::privacyAndSecurity() const { return "Window manager"; }
std::string EnglishAccountTexts::menuPicture() const { return "Presets, editor, settings"; }
// The digits are fixed text; a change to the range of preset shortcuts must be made here and in
// the Russian table.
std::string EnglishAccountTexts::applyPreset() const { return "Apply preset 1–9"; }
std::string EnglishAccountTexts::halves() const { return "Window to the left or right half"; }

// First-open dialog.

std::string EnglishAccountTexts::moveTitle() const { return "Move Mosaro to the Applications folder?"; }
// Says "of your home folder" because the title speaks only of the Applications folder, which could
// be taken for a system-wide one.
std::string EnglishAccountTexts::moveText() const {
  return "Mosaro is running from a disk image. Move it to the Applications folder of your home folder to "
         "finish installing.";
}
// Warns of two visible effects of accepting, so that the vanishing disk image and the restart come
// as no surprise.
std::string EnglishAccountTexts::moveNote() const {
  return "The disk image will be unmounted, and Mosaro will open again.";
}
std::string EnglishAccountTexts::moveAndOpen() const { return "Move and Open"; }
std::string EnglishAccountTexts::dontMove() const { return "Don’t Move"; }
// Unlike moveFailed(), takes no reason: the cause is already known, and the text goes straight to
// what the user can do.
std::string EnglishAccountTexts::moveNoPermission() const {
  return "No permission for the Applications folder. Copy Mosaro there yourself in the file manager.";
}
// Only the opening words are translated; `reason` follows as it was passed, so a reason in another
// language gives a mixed sentence.
std::string EnglishAccountTexts::moveFailed(std::string_view reason) const {
  return concat({"Couldn’t move Mosaro: ", reason});
}
// Says "File Manager", where the Russian label says "in the folder"; both avoid naming a
// particular program.
std::string EnglishAccountTexts::showInFinder() const { return "Show in File Manager"; }

// Setup card of the menu-bar panel.

std::string EnglishAccountTexts::setupTitle() const { return "Setup isn’t finished"; }
// Stays vague about the count, so the text needs no argument and no singular form.
std::string EnglishAccountTexts::setupNote() const { return "A few steps are left."; }
std::string EnglishAccountTexts::continueSetup() const { return "Continue"; }

}  // namespace mosaro
