#pragma once

#include <QBoxLayout>
#include <QPointer>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

namespace mosaro::ui {

// Children of one kind kept by key in a run of a box layout. A sync keeps the widget of every key that
// stays (with its hover, focus and typed text), makes widgets for new keys and removes those of keys that
// went, hiding them and deleting them on a later turn, so that a control can be removed by a sync its own
// click caused.
template <class W>
class KeyedChildren {
 public:
  // `layout` holds the children from item `first` on, in key order, each with `alignment`.
  KeyedChildren(QBoxLayout* layout, int first, Qt::Alignment alignment = {})
      : layout_(layout), first_(first), alignment_(alignment) {}

  // Brings the children in line with `keys` (no key twice): `make(key)` makes the widget of a new key.
  // Answers the widgets in key order.
  template <class Make>
  std::vector<W*> sync(const std::vector<std::string>& keys, Make make) {
    std::vector<std::pair<std::string, QPointer<W>>> next;
    next.reserve(keys.size());
    for (const std::string& key : keys) {
      W* widget = find(key);
      if (!widget) widget = make(key);
      next.emplace_back(key, widget);
    }
    for (auto& [key, widget] : items_) {
      if (!widget) continue;
      bool kept = false;
      for (const auto& [nextKey, nextWidget] : next) kept = kept || nextWidget == widget;
      if (kept) continue;
      layout_->removeWidget(widget);
      widget->hide();
      widget->deleteLater();
    }
    bool inOrder = true;
    for (std::size_t i = 0; i < next.size() && inOrder; ++i) {
      QLayoutItem* item = layout_->itemAt(first_ + static_cast<int>(i));
      inOrder = item != nullptr && item->widget() == next[i].second.data();
    }
    if (!inOrder) {
      for (const auto& [key, widget] : next) layout_->removeWidget(widget);
      for (std::size_t i = 0; i < next.size(); ++i) {
        layout_->insertWidget(first_ + static_cast<int>(i), next[i].second, 0, alignment_);
        next[i].second->show();
      }
    }
    items_ = std::move(next);
    std::vector<W*> widgets;
    widgets.reserve(items_.size());
    for (const auto& [key, widget] : items_) widgets.push_back(widget.data());
    return widgets;
  }

  W* find(const std::string& key) const {
    for (const auto& [itemKey, widget] : items_) {
      if (itemKey == key) return widget.data();
    }
    return nullptr;
  }
  std::size_t size() const { return items_.size(); }

 private:
  QBoxLayout* layout_;
  int first_;
  Qt::Alignment alignment_;
  std::vector<std::pair<std::string, QPointer<W>>> items_;
};

}  // namespace mosaro::ui
