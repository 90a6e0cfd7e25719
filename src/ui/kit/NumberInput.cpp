#include "ui/kit/NumberInput.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "ui/kit/Palette.h"
#include "ui/kit/Typography.h"

namespace mosaro::kit {
namespace {

constexpr int kMargin = 8;
constexpr int kSuffixGap = 4;

}  // namespace

QString formatWholeNumber(double value) {
  if (!std::isfinite(value)) return {};
  const double rounded = std::round(value);
  return QString::number(rounded == 0 ? 0.0 : rounded, 'f', 0);
}

std::optional<double> numberSubmission(const QString& text, double current, double maximum) {
  bool ok = false;
  const double parsed = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(parsed)) return std::nullopt;
  if (std::isfinite(current) && std::round(parsed) == std::round(current)) return std::nullopt;
  const double top = std::isfinite(maximum) ? std::max(0.0, maximum) : 0.0;
  return std::round(std::clamp(parsed, 0.0, top));
}

NumberInput::NumberInput(double value, Submit onSubmit, double maximum, int width, const QString& suffix,
                         QWidget* parent)
    : FieldBox(parent), value_(value), onSubmit_(std::move(onSubmit)), maximum_(maximum), width_(width),
      suffix_(suffix) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  QLineEdit* edit = lineEdit();
  edit->setAlignment(Qt::AlignCenter);
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), edit));
  edit->setText(formatWholeNumber(value));
  // Enter raises editingFinished as well as returnPressed, and losing the focus raises it only after a
  // change: listening to it alone submits once for Enter followed by a click elsewhere.
  QObject::connect(edit, &QLineEdit::editingFinished, this, [this] { submit(); });
  placeText();
}

NumberInput::~NumberInput() {
  qApp->removeEventFilter(this);
  // The line edit loses the focus as it is deleted and would finish editing into a half-destroyed field.
  QObject::disconnect(lineEdit(), nullptr, this, nullptr);
}

void NumberInput::setValue(double value) {
  value_ = value;
  const QString shown = formatWholeNumber(value);
  if (!fieldHasFocus() && lineEdit()->text() != shown) lineEdit()->setText(shown);
}

void NumberInput::setFieldWidth(int width) {
  if (width == width_) return;
  width_ = width;
  updateGeometry();
}

void NumberInput::setSuffix(const QString& suffix) {
  if (suffix == suffix_) return;
  suffix_ = suffix;
  placeText();
  update();
}

QString NumberInput::text() const { return lineEdit()->text(); }

void NumberInput::placeText() {
  int right = kMargin;
  if (!suffix_.isEmpty()) {
    right += static_cast<int>(std::ceil(QFontMetricsF(kitFont(11)).horizontalAdvance(suffix_))) + kSuffixGap;
  }
  setTextMargins(kMargin, right);
}

void NumberInput::submit() {
  // A window that closes or is destroyed takes the focus from its fields while it hides (marked hidden,
  // not yet invisible): no submission then, while the view behind the callback may be half gone.
  if (!isVisible() || window()->isHidden()) return;
  const std::optional<double> submitted = numberSubmission(lineEdit()->text(), value_, maximum_);
  const QPointer<NumberInput> self(this);
  if (submitted && onSubmit_) {
    const Submit callback = onSubmit_;
    callback(*submitted);
    if (self.isNull()) return;  // the callback's rebuild removed the field
  }
  // The caller's rebuild has set the value it keeps by the next turn; show that one.
  QTimer::singleShot(0, this, [this] {
    if (isVisible()) lineEdit()->setText(formatWholeNumber(value_));
  });
}

void NumberInput::focusChanged(bool focused) {
  update();
  // A click on a part of the window that takes no focus leaves the focus in the field, and what was
  // typed (or a cleared field) would stay: while focused, any press outside it ends the entry.
  if (focused) {
    qApp->installEventFilter(this);
  } else {
    qApp->removeEventFilter(this);
  }
}

bool NumberInput::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && fieldHasFocus() &&
      static_cast<QWidget*>(watched)->window()->windowType() != Qt::Popup) {
    const QPoint at = mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    if (!rect().contains(at)) lineEdit()->clearFocus();
  }
  return FieldBox::eventFilter(watched, event);
}

void NumberInput::paintEvent(QPaintEvent* event) {
  FieldBox::paintEvent(event);
  if (suffix_.isEmpty()) return;
  QPainter painter(this);
  const QFont font = kitFont(11);
  painter.setFont(font);
  painter.setPen(Palette::current()[Role::textSecondary]);
  const QFontMetricsF metrics(font);
  const double x = width() - kMargin - metrics.horizontalAdvance(suffix_);
  painter.drawText(QPointF(x, (height() - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent()), suffix_);
}

}  // namespace mosaro::kit
