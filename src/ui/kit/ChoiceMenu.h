#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "store/Pending.h"

class QWidget;

namespace mosaro::kit {

// Opens a menu of `labels` 4 points under `anchor`, its left edge at the anchor's, at least as wide as
// the anchor clamped to 160..320 points, with a tick before the row at `selected`. Returns at once (no
// nested loop); the result completes exactly once, on a later turn of the loop: with the index picked,
// or with none when the menu closes without a pick or the anchor is destroyed. Keyboard navigation is
// Qt's own. The result's callbacks run on the interface thread as it completes.
Pending<std::optional<std::size_t>> showChoiceMenuAt(QWidget* anchor, const std::vector<QString>& labels,
                                                     std::optional<std::size_t> selected);

// The same for (value, label) items: completes with the value picked. The tick goes before the first
// item whose value equals `selected`; none when no item does.
template <class T>
Pending<std::optional<T>> showChoiceMenu(QWidget* anchor, const std::vector<std::pair<T, QString>>& items,
                                         const std::optional<T>& selected = std::nullopt) {
  std::vector<QString> labels;
  std::vector<T> values;
  std::optional<std::size_t> selectedIndex;
  for (std::size_t i = 0; i < items.size(); ++i) {
    labels.push_back(items[i].second);
    values.push_back(items[i].first);
    if (!selectedIndex && selected && items[i].first == *selected) selectedIndex = i;
  }
  Promise<std::optional<T>> result;
  showChoiceMenuAt(anchor, labels, selectedIndex)
      .then([result, values = std::move(values)](const Pending<std::optional<std::size_t>>& done) mutable {
        const std::optional<std::size_t>& index = done.get();
        result.fulfil(index && *index < values.size() ? std::optional<T>(values[*index]) : std::nullopt);
      });
  return result.pending();
}

// Closes the choice menus open under `anchor` without a pick, as when the anchor goes: for a menu whose
// choices no longer apply to what the anchor shows.
void closeChoiceMenusOf(const QWidget* anchor);

// The smallest width of a choice menu under an anchor of `anchorWidth`.
int choiceMenuMinimumWidth(int anchorWidth);

}  // namespace mosaro::kit
