#pragma once

class QScrollArea;
class QWidget;

namespace mosaro::kit {

// Chains the Tab stops inside `window` in the order its layouts place them: the items of each layout in
// turn, depth first, then children that no layout places. Qt chains widgets in the order they were made, so
// a row built again after the rest would otherwise be reached last, wherever it stands.
void chainTabsInLayoutOrder(QWidget* window);

// From the first call on, each Tab and Shift+Tab chains the stops of its window as above before Qt moves
// the focus. Menus keep their own keys.
void keepTabsInLayoutOrder();

// A scrolling column of the interface: no frame, no bar across, its content as wide as it is, and no Tab
// stop of its own.
void setUpScrollingColumn(QScrollArea& area);

// Puts `content` into `area` and lets what lies behind show through it: QScrollArea::setWidget() makes its
// content fill itself with the window colour, a square of the page's colour inside a card or sheet.
void setScrollingContent(QScrollArea& area, QWidget* content);

}  // namespace mosaro::kit
