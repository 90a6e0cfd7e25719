#pragma once

#include <QMenu>
#include <QString>

#include <string>

#include "ViewTesting.h"

class QDialog;

namespace mosaro::ui::test {

// What the pages' tests share: the menu and sheet that a page opens.
class PageFixture : public ViewFixture {
 protected:
  static QMenu* popup();
  // The labels of the open menu's items, in order.
  static std::vector<std::string> menuItems();
  // Picks the open menu's item with that text, as a click does.
  void pick(const std::string& text);
  void dismissMenu();
  // The sheet open over the window, or null.
  QDialog* sheet();
  // Every text shown by the kit's labels below `root`, in reading order.
  static std::vector<std::string> labels(QWidget* root);
  // Whether one of the kit's labels below `root` shows `text`.
  static bool shows(QWidget* root, const std::string& text);
};

}  // namespace mosaro::ui::test
