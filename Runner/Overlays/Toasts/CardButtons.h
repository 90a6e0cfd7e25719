#pragma once

#include <QAbstractButton>

#include "Overlays/Toasts/CardLayout.h"

namespace mosaro::host {

// A button of a card that draws itself by its kind: `main` filled with the accent, `plain` on the group
// fill, `quiet` without a fill, `close` a round button with a cross (its title is its accessible name and
// is not drawn). Pressed (isDown) and hovered buttons take a shade.
class CardButton : public QAbstractButton {
 public:
  CardButton(CardButtonKind kind, const QString& title, QWidget* parent);
  CardButtonKind kind() const { return kind_; }
  bool hovered() const { return hovered_; }
  // 0.14 pressed, 0.07 hovered, else 0.
  double shade() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  CardButtonKind kind_;
  bool hovered_ = false;
};

// The tick box under a card's buttons: a box that a click ticks or unticks, with its title beside it.
class TickBox : public QAbstractButton {
 public:
  TickBox(const QString& title, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace mosaro::host
