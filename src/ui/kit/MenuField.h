#pragma once

#include <QPointer>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "ui/kit/ChoiceMenu.h"
#include "ui/kit/Pressable.h"

namespace mosaro::kit {

// The untyped body of MenuField: the painted field with its label and chevron.
class MenuFieldBase : public Pressable {
  Q_OBJECT

 public:
  explicit MenuFieldBase(QWidget* parent = nullptr);

  void setLabel(const QString& label);
  const QString& label() const { return label_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {40, 28}; }
  AccessibleFacts accessibleFacts() const override;

 protected:
  void paintContent(QPainter& painter, bool hovered, bool pressed) override;

 private:
  QString label_;
};

// The label a menu field shows: that of the first item whose value equals `value`, else empty.
template <class T>
QString menuFieldLabel(const std::vector<std::pair<T, QString>>& items, const T& value) {
  for (const auto& [itemValue, label] : items) {
    if (itemValue == value) return label;
  }
  return {};
}

// A field showing the label of the current value; a click opens the choice menu of the items under it
// with the current value ticked. A pick reports its value through `onChanged`; a dismissed menu reports
// nothing. The value changes only when the caller sets it.
template <class T>
class MenuField : public MenuFieldBase {
 public:
  using Items = std::vector<std::pair<T, QString>>;
  using Changed = std::function<void(const T&)>;

  MenuField(T value, Items items, Changed onChanged, QWidget* parent = nullptr)
      : MenuFieldBase(parent), value_(std::move(value)), items_(std::move(items)), onChanged_(std::move(onChanged)) {
    setOnTap([this] { open(); });
    setLabel(menuFieldLabel(items_, value_));
  }

  void setValue(T value) {
    value_ = std::move(value);
    setLabel(menuFieldLabel(items_, value_));
  }
  const T& value() const { return value_; }
  void setItems(Items items) {
    items_ = std::move(items);
    setLabel(menuFieldLabel(items_, value_));
  }
  void setOnChanged(Changed onChanged) { onChanged_ = std::move(onChanged); }

  // Opens the menu as a click does.
  void open() {
    QPointer<MenuFieldBase> self(this);
    showChoiceMenu<T>(this, items_, value_).then([self](const Pending<std::optional<T>>& done) {
      const std::optional<T>& picked = done.get();
      if (!picked || self.isNull()) return;
      auto* field = static_cast<MenuField*>(self.data());
      if (field->onChanged_) {
        const Changed callback = field->onChanged_;
        callback(*picked);
      }
    });
  }

 private:
  T value_;
  Items items_;
  Changed onChanged_;
};

}  // namespace mosaro::kit
