/*
 * Reads and operates the menus, sheets and labels that a page puts on screen, using Qt's own list
 * of popups and the window's children.
 */
#include "PagesTesting.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

#include "ui/kit/TextLabel.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui::test {

// Null when no popup is open, and also when the open popup is not a menu.
QMenu* PageFixture::popup() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

std::vector<std::string> PageFixture::menuItems() {
  std::vector<std::string> out;
  if (QMenu* menu = popup()) {
    for (QAction* action : menu->actions()) out.push_back(action->text().toStdString());
  }
  return out;
}

void PageFixture::pick(const std::string& text) {
  QMenu* menu = popup();
  ASSERT_NE(menu, nullptr);
  for (QAction* action : menu->actions()) {
    if (action->text() == q(text)) {
      // Clicks the centre of the item's rectangle, then returns at once, because the menu may be
      // gone after the click and its actions must not be walked further.
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
      pump(s);
      return;
    }
  }
  FAIL() << "no menu item " << text;
}

void PageFixture::dismissMenu() {
  ASSERT_NE(popup(), nullptr);
  QTest::keyClick(popup(), Qt::Key_Escape);
  pump(s);
}

QDialog* PageFixture::sheet() {
  for (QDialog* dialog : window->findChildren<QDialog*>()) {
    // A closed dialog can still be a child of the window, so only a visible one counts.
    if (dialog->isVisible()) return dialog;
  }
  return nullptr;
}

std::vector<std::string> PageFixture::labels(QWidget* root) {
  std::vector<std::string> out;
  for (kit::TextLabel* label : below<kit::TextLabel>(root)) out.push_back(label->text().toStdString());
  return out;
}

bool PageFixture::shows(QWidget* root, const std::string& text) {
  for (kit::TextLabel* label : below<kit::TextLabel>(root)) {
    if (label->text().toStdString() == text) return true;
  }
  return false;
}

}  // namespace mosaro::ui::test
