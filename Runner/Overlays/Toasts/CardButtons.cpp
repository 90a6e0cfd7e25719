/*
 * Paints the push buttons and the tick box of a card by hand from palette colours. Pointer events
 * set the hover flag and ask for a repaint, and the paint code turns hover and press into one
 * shade strength laid over the fill. Colours are looked up during each paint, so a repaint is
 * enough to follow a change of appearance.
 */
#include "Overlays/Toasts/CardButtons.h"

#include <QPainter>
#include <QPainterPath>

#include "Overlays/PanelPalette.h"
#include "Overlays/Toasts/Glyphs.h"

namespace mosaro::host {

CardButton::CardButton(CardButtonKind kind, const QString& title, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
  setText(title);
  setAccessibleName(title);
  // A click therefore does not move keyboard focus to the button.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
}

// Pressed is tested first, so a button held down under the pointer gets 0.14 and not the hover
// value.
double CardButton::shade() const { return isDown() ? 0.14 : hovered_ ? 0.07 : 0; }

void CardButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double strength = shade();
  if (kind_ == CardButtonKind::close) {
    if (strength > 0) {
      QPainterPath oval;
      oval.addEllipse(QRectF(rect()));
      painter.fillPath(oval, withAlpha(PanelPalette::text().current(), strength));
    }
    // Centres a 16 by 16 cross: in a 20 wide button it runs from 2 to 18.
    Glyphs::stroke(painter, "close", QRectF(width() / 2.0 - 8, height() / 2.0 - 8, 16, 16), 1.4,
                   PanelPalette::sub().current());
    return;
  }
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 9, 9);
  if (kind_ == CardButtonKind::main) painter.fillPath(shape, PanelPalette::accent().current());
  if (kind_ == CardButtonKind::plain) painter.fillPath(shape, PanelPalette::group().current());
  // The shade goes over the fill and under the title. Black darkens the accent in both
  // appearances, while the text colour darkens a light card and lightens a dark one. A quiet
  // button shows its outline only through this shade.
  if (strength > 0)
    painter.fillPath(shape, withAlpha(kind_ == CardButtonKind::main ? QColor(Qt::black) : PanelPalette::text().current(), strength));
  const QFont font = cardFont(13, kind_ == CardButtonKind::main ? QFont::DemiBold : QFont::Medium);
  const QColor colour = kind_ == CardButtonKind::main    ? PanelPalette::onAccent().current()
                        : kind_ == CardButtonKind::plain ? PanelPalette::text().current()
                                                         : PanelPalette::sub().current();
  painter.setFont(font);
  painter.setPen(colour);
  // Leaves 8 free on either side, so a button 152 wide has 136 for its title; a longer one is cut
  // with an ellipsis at the right.
  const QRectF area(8, 0, width() - 16, height());
  painter.drawText(area, Qt::AlignCenter, QFontMetricsF(font).elidedText(text(), Qt::ElideRight, area.width()));
}

void CardButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void CardButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

TickBox::TickBox(const QString& title, QWidget* parent) : QAbstractButton(parent) {
  setText(title);
  setAccessibleName(title);
  // Lets QAbstractButton flip the checked state on a click; painting only reads it back.
  setCheckable(true);
  setFocusPolicy(Qt::NoFocus);
}

void TickBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Centred vertically: in a row 18 high the box starts at 1.5.
  const QRectF box(0, (height() - 15) / 2.0, 15, 15);
  QPainterPath shape;
  if (isChecked()) {
    shape.addRoundedRect(box, 4, 4);
    painter.fillPath(shape, PanelPalette::accent().current());
    Glyphs::stroke(painter, "check", box.adjusted(2.5, 2.5, -2.5, -2.5), 1.6, PanelPalette::onAccent().current());
  } else {
    // The pen is 1 wide and centred on the path, so moving the path in by half keeps the border
    // inside the same 15 by 15 box as the ticked state.
    shape.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
    painter.fillPath(shape, PanelPalette::card().current());
    painter.strokePath(shape, QPen(PanelPalette::faint().current(), 1));
  }
  const QFont font = cardFont(13);
  painter.setFont(font);
  painter.setPen(PanelPalette::text().current());
  // The title starts at 23, the 15 of the box plus a gap of 8.
  painter.drawText(QRectF(23, 0, width() - 23, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace mosaro::host
