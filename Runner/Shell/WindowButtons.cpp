/*
 * Draws the round window buttons and describes them to assistive technology. The constructor fixes
 * size and name and registers the accessibility factory; enter and leave events only flip the
 * hover flag and ask for a repaint, and paintEvent() derives the whole look from kind, enabled,
 * pressed and hovered state. A press through accessibility goes through click(), so it reaches the
 * same handlers as the mouse.
 */
#include "Shell/WindowButtons.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include "Shell/AppAppearance.h"
#include "Shell/NativeTexts.h"

namespace mosaro::shell {
namespace {

// One key serves as the object name, as the lookup key for the native text and as the spoken name
// when that text is empty.
const char* keyOf(WindowButton::Kind kind) {
  return kind == WindowButton::Kind::close ? "close" : kind == WindowButton::Kind::minimize ? "minimize" : "zoom";
}

// Reads the button's name when asked, so that it follows the texts of the interface language.
class WindowButtonAccessible final : public QAccessibleWidget {
 public:
  explicit WindowButtonAccessible(WindowButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Name) return QAccessibleWidget::text(kind);
    const char* key = keyOf(static_cast<const WindowButton*>(widget())->kind());
    const std::string native = NativeTexts::text(key);
    return native.empty() ? QString::fromLatin1(key) : QString::fromStdString(native);
  }

  QStringList actionNames() const override { return widget()->isEnabled() ? QStringList{pressAction()} : QStringList{}; }

  void doAction(const QString& action) override {
    if (action == pressAction() && widget()->isEnabled()) static_cast<WindowButton*>(widget())->click();
  }
};

// Null for other objects lets Qt go on to its other factories.
QAccessibleInterface* windowButtonFactory(const QString& /*className*/, QObject* object) {
  auto* button = dynamic_cast<WindowButton*>(object);
  return button ? new WindowButtonAccessible(button) : nullptr;
}

}  // namespace

WindowButton::WindowButton(Kind kind, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
  // The static initializer runs once, so the factory is installed with the first button and not
  // again for later ones.
  static const bool named = [] {
    QAccessible::installFactory(&windowButtonFactory);
    return true;
  }();
  (void)named;
  setFixedSize(kSize, kSize);
  // A click must not take the keyboard focus away from the content.
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
  setObjectName(QString::fromLatin1(keyOf(kind)));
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
  // The half-point inset leaves room for the outline, which is centred on the path and would
  // otherwise be cut at the widget's edge.
  const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(fill.darker(115), 0.5));
  painter.setBrush(fill);
  painter.drawEllipse(circle);
  if (!hovered_ || !isEnabled()) return;
  // The glyph shows under the pointer only, as the system's buttons do.
  painter.setPen(QPen(QColor(0, 0, 0, 150), 1.2, Qt::SolidLine, Qt::RoundCap));
  const QPointF c = circle.center();
  // For a size of 14 this is 3.08, so a glyph spans about 6 points.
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
