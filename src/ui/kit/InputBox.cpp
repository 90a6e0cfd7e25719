#include "ui/kit/InputBox.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

#include "model/UnicodeText.h"
#include "strings/CurrentTexts.h"

#include "ui/kit/Painting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Typography.h"

namespace mosaro::kit {
namespace {

// The line edit of a field. Qt shows the hint only while the text is empty, but blanks alone (or
// zero-width marks) count as no text wherever a field's text is used, so the hint stays in view over them:
// a name field holding a blank still tells which name the item will have.
class FieldLine : public QLineEdit {
 public:
  explicit FieldLine(QWidget* parent) : QLineEdit(parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    QLineEdit::paintEvent(event);
    const QString hint = placeholderText();
    if (hint.isEmpty() || text().isEmpty() || !unicode::nameText(text().toStdString()).empty()) return;
    // Drawn where and as Qt draws its own hint (its margins of 2 and 1 around the text line).
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    const QFontMetrics metrics = fontMetrics();
    const int lineHeight = std::max(metrics.boundingRect(hint).height(), metrics.height());
    int top = area.y() + (area.height() - lineHeight + 1) / 2;
    if (alignment() & Qt::AlignTop) top = area.y() + 1;
    if (alignment() & Qt::AlignBottom) top = area.y() + area.height() - lineHeight - 1;
    const QRect line(area.x() + 2, top, area.width() - 4, lineHeight);
    QPainter painter(this);
    painter.setClipRect(area);
    painter.setPen(palette().placeholderText().color());
    const Qt::LayoutDirection direction = hint.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    painter.setLayoutDirection(direction);
    painter.drawText(line, QStyle::visualAlignment(direction, alignment()),
                     metrics.elidedText(hint, Qt::ElideRight, line.width()));
  }
};

}  // namespace

FieldBox::FieldBox(QWidget* parent) : QWidget(parent), edit_(new FieldLine(this)), focus_(this, 120, 0) {
  edit_->setFrame(false);
  edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
  edit_->setFont(kitFont(13));
  edit_->setTextMargins(0, 0, 0, 0);
  edit_->installEventFilter(this);
  setFocusProxy(edit_);
  // Focusable itself, so that the window's Tab order can place the box with its field as one stop.
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  applyColors();
  Theme::subscribe(this, [this] { applyColors(); });
}

FieldBox::~FieldBox() { edit_->removeEventFilter(this); }

void FieldBox::setAccessibleLabel(const QString& label) {
  // Both: the box is the Tab stop its window's order places, the field the one that holds the focus.
  setAccessibleName(label);
  edit_->setAccessibleName(label);
}

void FieldBox::setTextMargins(int left, int right) {
  left_ = left;
  right_ = right;
  placeEdit();
}

void FieldBox::applyColors() {
  const Palette& colors = Palette::current();
  QPalette palette = edit_->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::Window, Qt::transparent);
  palette.setColor(QPalette::Text, colors[Role::text]);
  palette.setColor(QPalette::PlaceholderText, colors[Role::textTertiary]);
  palette.setColor(QPalette::Highlight, withOpacity(colors[Role::accent], 0.25));
  palette.setColor(QPalette::HighlightedText, colors[Role::text]);
  edit_->setPalette(palette);
}

void FieldBox::placeEdit() {
  edit_->setGeometry(left_, 0, std::max(0, width() - left_ - right_), height());
}

void FieldBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const Palette& colors = Palette::current();
  const double t = focus_.value();
  const QColor border = blend(colors[Role::border], colors[Role::accent], t);
  paintRoundedBox(painter, QRectF(rect()), 8, colors[Role::field], border, 1 + t);
}

void FieldBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeEdit();
}

// The field's own menu, in the interface language: Qt's standard one has only its English texts, as
// the program installs no Qt translations.
void FieldBox::showEditMenu(const QPoint& globalPos) {
  const Texts& t = texts();
  const bool writable = !edit_->isReadOnly();
  const bool selected = edit_->hasSelectedText() && edit_->echoMode() == QLineEdit::Normal;
  // Parented to the line edit, which then takes the menu for part of the editing and does not finish it
  // when the menu takes the focus.
  auto* menu = new QMenu(edit_);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const auto add = [&](const std::string& label, QKeySequence::StandardKey key, bool enabled, auto run) {
    const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
    QAction* action = menu->addAction(QString::fromStdString(label) + (shortcut.isEmpty() ? QString() : '\t' + shortcut));
    action->setEnabled(enabled);
    QObject::connect(action, &QAction::triggered, edit_, run);
  };
  add(t.menuUndo(), QKeySequence::Undo, writable && edit_->isUndoAvailable(), &QLineEdit::undo);
  add(t.menuRedo(), QKeySequence::Redo, writable && edit_->isRedoAvailable(), &QLineEdit::redo);
  menu->addSeparator();
  add(t.menuCut(), QKeySequence::Cut, writable && selected, &QLineEdit::cut);
  add(t.menuCopy(), QKeySequence::Copy, selected, &QLineEdit::copy);
  const QClipboard* clipboard = QGuiApplication::clipboard();
  add(t.menuPaste(), QKeySequence::Paste, writable && clipboard && !clipboard->text().isEmpty(), &QLineEdit::paste);
  menu->addSeparator();
  add(t.menuSelectAll(), QKeySequence::SelectAll, !edit_->text().isEmpty() && edit_->selectedText() != edit_->text(),
      &QLineEdit::selectAll);
  menu->popup(globalPos);
}

bool FieldBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && event->type() == QEvent::ContextMenu) {
    showEditMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
    return true;
  }
  if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    const bool focused = event->type() == QEvent::FocusIn;
    if (focused != focused_) {
      focused_ = focused;
      focus_.setTarget(focused ? 1 : 0);
      update();
      focusChanged(focused);
    }
  }
  return QWidget::eventFilter(watched, event);
}

InputBox::InputBox(const QString& hint, QWidget* parent) : FieldBox(parent) {
  lineEdit()->setPlaceholderText(hint);
  setAccessibleLabel(hint);
  setTextMargins(9, 9);
  QObject::connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
    if (onChanged_) {
      const auto callback = onChanged_;
      callback(text);
    }
  });
  QObject::connect(lineEdit(), &QLineEdit::returnPressed, this, [this] {
    if (onSubmitted_) {
      const auto callback = onSubmitted_;
      callback(lineEdit()->text());
    }
  });
}

InputBox::~InputBox() { QObject::disconnect(lineEdit(), nullptr, this, nullptr); }

void InputBox::setText(const QString& text) {
  if (lineEdit()->text() != text) lineEdit()->setText(text);
}

QString InputBox::text() const { return lineEdit()->text(); }

void InputBox::setHint(const QString& hint) {
  if (lineEdit()->placeholderText() != hint) lineEdit()->setPlaceholderText(hint);
  if (!labelled_) setAccessibleLabel(hint);
}

void InputBox::setLabel(const QString& label) {
  labelled_ = true;
  setAccessibleLabel(label);
}

void InputBox::setAutofocus(bool autofocus) {
  autofocus_ = autofocus;
  if (autofocus_ && isVisible()) lineEdit()->setFocus(Qt::OtherFocusReason);
}

QSize InputBox::sizeHint() const { return {160, 28}; }

void InputBox::showEvent(QShowEvent* event) {
  FieldBox::showEvent(event);
  if (autofocus_) lineEdit()->setFocus(Qt::OtherFocusReason);
}

void finishTyping(const QWidget* within) {
  QWidget* focused = QApplication::focusWidget();
  if (!focused || !focused->isVisible()) return;
  if (within && within != focused && !within->isAncestorOf(focused)) return;
  focused->clearFocus();
}

}  // namespace mosaro::kit
