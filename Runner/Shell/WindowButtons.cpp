#include "Shell/WindowButtons.h"

#include <QPainter>
#include <QPainterPath>

#include "Shell/AppAppearance.h"

namespace mosaro::shell {

WindowButton::WindowButton(Kind kind, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
  setFixedSize(kSize, kSize);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
  const char* name = kind == Kind::close ? "close" : kind == Kind::minimize ? "minimize" : "zoom";
  setAccessibleName(QString::fromLatin1(name));
  setObjectName(QString::fromLatin1(name));
}

void WindowButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void WindowButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void WindowButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill;
  if (!isEnabled()) {
    fill = AppAppearance::dark() ? QColor(0x55, 0x55, 0x5A) : QColor(0xD0, 0xD0, 0xD4);
  } else if (kind_ == Kind::close) {
    fill = QColor(0xFF, 0x5F, 0x57);
  } else if (kind_ == Kind::minimize) {
    fill = QColor(0xFE, 0xBC, 0x2E);
  } else {
    fill = QColor(0x28, 0xC8, 0x40);
  }
  if (isDown()) fill = fill.darker(120);
  const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(fill.darker(115), 0.5));
  painter.setBrush(fill);
  painter.drawEllipse(circle);
  if (!hovered_ || !isEnabled()) return;
  // The glyph shows under the pointer only, as the system's buttons do.
  painter.setPen(QPen(QColor(0, 0, 0, 150), 1.2, Qt::SolidLine, Qt::RoundCap));
  const QPointF c = circle.center();
  const qreal r = kSize * 0.22;
  if (kind_ == Kind::close) {
    painter.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
    painter.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
  } else if (kind_ == Kind::minimize) {
    painter.drawLine(c + QPointF(-r, 0), c + QPointF(r, 0));
  } else {
    painter.drawLine(c + QPointF(-r, 0), c + QPointF(r, 0));
    painter.drawLine(c + QPointF(0, -r), c + QPointF(0, r));
  }
}

}  // namespace mosaro::shell
