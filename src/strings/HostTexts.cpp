/*
 * Pairs fixed keys with the texts of one language table and returns them as a list. The keys are
 * the same in every language; only the second half of a pair comes from the table.
 */
#include "strings/HostTexts.h"

namespace mosaro {

// The result owns its strings, so it stays valid after `table` is gone. Some keys differ from the
// method behind them: "settings" takes settingsEllipsis(), not settings().
std::vector<std::pair<std::string, std::string>> hostTexts(const Texts& table) {
  return {
      {"quit", table.quit()},
      {"close", table.close()},
      {"builtInOffAlert", table.builtInOffAlert()},
      {"builtInOffAlertNote", table.builtInOffAlertNote()},
      {"leaveItSo", table.leaveItSo()},
      {"turnBackOn", table.turnBackOn()},
      {"about", table.menuAbout()},
      {"checkForUpdates", table.menuCheckUpdates()},
      {"settings", table.settingsEllipsis()},
      {"hide", table.menuHide()},
      {"hideOthers", table.menuHideOthers()},
      {"showAll", table.menuShowAll()},
      {"edit", table.menuEdit()},
      {"undo", table.menuUndo()},
      {"redo", table.menuRedo()},
      {"cut", table.menuCut()},
      {"copy", table.menuCopy()},
      {"paste", table.menuPaste()},
      {"selectAll", table.menuSelectAll()},
      {"window", table.menuWindow()},
      {"minimize", table.menuMinimize()},
      // The window's zoom button, named as the panel names filling the screen with a window.
      {"zoom", table.fullScreen()},
  };
}

}  // namespace mosaro
