#pragma once

namespace mosaro::shell {

// The target of the main menu's own command.
class MenuActions {
 public:
  static MenuActions& shared();
  // Settings: raises `menu` with the id "settings", as a choice in the menu-bar item's menu does.
  void settings();
};

}  // namespace mosaro::shell
