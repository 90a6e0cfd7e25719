#include "ui/kit/SettingsRow.h"

#include <QBoxLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ui/kit/Glyph.h"
#include "ui/kit/Painting.h"
#include "ui/kit/TextLabel.h"
#include "ui/kit/WidgetSlot.h"

namespace mosaro::kit {
namespace {

// The texts that `widget` shows, in the order it holds them, leaving out controls of their own: what the
// trailing part of a row adds to the row's one node (the current choice, a hot key's caps).
QString shownTexts(const QWidget* widget) {
  if (widget->isHidden()) return {};
  if (const auto* described = dynamic_cast<const AccessibleWidget*>(widget)) {
    const AccessibleFacts facts = described->accessibleFacts();
    if (facts.pressable || facts.checkable || facts.hidden) return {};
    if (facts.role == QAccessible::StaticText) return facts.name;
    if (facts.childless) return {};
  }
  QStringList parts;
  for (const QObject* child : widget->children()) {
    const auto* part = qobject_cast<const QWidget*>(child);
    if (part == nullptr || part->isWindow()) continue;
    const QString text = shownTexts(part);
    if (!text.isEmpty()) parts.push_back(text);
  }
  return parts.join(QLatin1Char(' '));
}

// The controls of `widget` that work on their own, in the order it holds them: the row's one node stands for
// its texts and for a switch it presses, never for a button or a menu at its end.
void ownControls(QWidget* widget, QList<QWidget*>& out) {
  if (widget->isHidden()) return;
  if (const auto* described = dynamic_cast<const AccessibleWidget*>(widget)) {
    const AccessibleFacts facts = described->accessibleFacts();
    if (facts.hidden || facts.checkable) return;
    if (facts.pressable) {
      out.push_back(widget);
      return;
    }
    if (facts.childless) return;
  } else if (widget->focusPolicy() & Qt::TabFocus) {
    out.push_back(widget);
    return;
  }
  for (QObject* child : widget->children()) {
    auto* part = qobject_cast<QWidget*>(child);
    if (part != nullptr && !part->isWindow()) ownControls(part, out);
  }
}

}  // namespace

SettingsRow::SettingsRow(const QString& title, QWidget* parent)
    : Pressable(parent),
      titleLabel_(new TextLabel(title, {13}, Role::text)),
      noteLabel_(new TextLabel({}, {11, Weight::regular, 1.35}, Role::textSecondary)) {
  title_ = title;
  // As tall as its wrapped texts need at the width it gets.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  titleLabel_->setMaxLines(0);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(14, 11, 14, 11);
  row_->setSpacing(0);
  auto* column = new QVBoxLayout();
  column->setSpacing(0);
  column->setContentsMargins(0, 0, 0, 0);
  row_->addLayout(column, 1);
  // Centred by stretches rather than by alignment, which would hold the texts to their one-line height
  // when a note wraps.
  column->addStretch(1);
  column->addWidget(titleLabel_);
  noteLabel_->setMaxLines(0);
  auto* noteBox = new QVBoxLayout();
  noteBox->setContentsMargins(0, 2, 0, 0);
  noteBox->addWidget(noteLabel_);
  column->addLayout(noteBox);
  noteLabel_->hide();
  below_ = std::make_unique<WidgetSlot>(column, QMargins(0, 4, 0, 0), Qt::AlignLeft);
  column->addStretch(1);
  trailing_ = std::make_unique<WidgetSlot>(row_, QMargins(10, 0, 0, 0), Qt::AlignVCenter);
}

SettingsRow::~SettingsRow() = default;

void SettingsRow::setTitle(const QString& title) {
  title_ = title;
  titleLabel_->setText(title);
}

void SettingsRow::setTitleLines(int lines) { titleLabel_->setMaxLines(lines); }

void SettingsRow::setNote(const QString& note) {
  if (note == note_) return;
  note_ = note;
  noteLabel_->setText(note);
  noteLabel_->setVisible(!note.isEmpty());
}

void SettingsRow::setBelow(QWidget* below) { below_->set(below); }

void SettingsRow::setTrailing(QWidget* trailing) { trailing_->set(trailing); }

QWidget* SettingsRow::trailing() const { return trailing_->get(); }

void SettingsRow::setDense(bool dense) {
  if (dense == dense_) return;
  dense_ = dense;
  const int vertical = dense ? 9 : 11;
  row_->setContentsMargins(14, vertical, 14, vertical);
}

AccessibleFacts SettingsRow::accessibleFacts() const {
  AccessibleFacts facts;
  facts.role = tappable() ? QAccessible::Button : QAccessible::StaticText;
  facts.name = accessibleLabel().isEmpty() ? title_ : accessibleLabel();
  facts.description = note_;
  facts.childless = true;
  facts.pressable = tappable();
  // A switch or tick box at the end speaks through the row, which then presses it.
  if (const auto* control = dynamic_cast<const AccessibleWidget*>(trailing_->get())) {
    const AccessibleFacts inner = control->accessibleFacts();
    if (inner.checkable) {
      facts.role = inner.role;
      facts.checkable = true;
      facts.checked = inner.checked;
      facts.pressable = facts.pressable || (inner.pressable && !inner.disabled);
    }
  }
  // The merged node hides the trailing texts; without them the row names a setting but not its state.
  if (!facts.checkable && trailing_->get() != nullptr) facts.value = shownTexts(trailing_->get());
  facts.disabled = !facts.pressable && facts.role != QAccessible::StaticText;
  return facts;
}

QList<QWidget*> SettingsRow::accessibleChildren() const {
  QList<QWidget*> out;
  if (QWidget* trailing = trailing_->get()) ownControls(trailing, out);
  return out;
}

void SettingsRow::accessiblePress() {
  if (tappable()) {
    tap();
  } else if (auto* control = dynamic_cast<AccessibleWidget*>(trailing_->get())) {
    control->accessiblePress();
  }
}

void SettingsRow::paintContent(QPainter& painter, bool hovered, bool) {
  if (!hovered) return;
  clipToRoundedAncestors(painter, this);
  painter.fillRect(rect(), withOpacity(Palette::current()[Role::text], 0.04));
}

SettingsGroup::SettingsGroup(std::vector<QWidget*> rows, QWidget* parent)
    : QWidget(parent), column_(new QVBoxLayout(this)) {
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  setClipRadius(this, 12);
  // As tall as its rows need at the width it gets: a fixed height would hold wrapped rows to one line.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setRows(std::move(rows));
}

void SettingsGroup::setRows(std::vector<QWidget*> rows) {
  if (rows == rows_) return;
  for (QWidget* line : lines_) {
    column_->removeWidget(line);
    delete line;
  }
  lines_.clear();
  for (QWidget* row : rows_) {
    column_->removeWidget(row);
    if (std::find(rows.begin(), rows.end(), row) == rows.end()) {
      row->hide();
      row->deleteLater();
    }
  }
  rows_ = std::move(rows);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (i > 0) {
      auto* line = new QWidget(this);
      line->setFixedHeight(1);
      line->setAttribute(Qt::WA_TransparentForMouseEvents);
      line->setObjectName(QStringLiteral("separator"));
      lines_.push_back(line);
      column_->addWidget(line);
    }
    column_->addWidget(rows_[i]);
    rows_[i]->show();
  }
  update();
}

void SettingsGroup::setInsets(const QMargins& insets) { column_->setContentsMargins(insets); }

void SettingsGroup::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const Palette& colors = Palette::current();
  paintRoundedBox(painter, QRectF(rect()), 12, colors[Role::surface]);
  for (const QWidget* line : lines_) painter.fillRect(line->geometry(), colors[Role::border]);
}

GroupTitle::GroupTitle(const QString& title, QWidget* trailing, QWidget* parent)
    : QWidget(parent), title_(new TextLabel(title, {13, Weight::semibold}, Role::text)) {
  title_->setHeading(true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 8);
  row->setSpacing(8);
  row->addWidget(title_, 1, Qt::AlignVCenter);
  trailing_ = std::make_unique<WidgetSlot>(row, QMargins(), Qt::AlignVCenter);
  setTrailing(trailing);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

GroupTitle::~GroupTitle() = default;

void GroupTitle::setTitle(const QString& title) { title_->setText(title); }

void GroupTitle::setTrailing(QWidget* trailing) { trailing_->set(trailing); }

Disclosure::Disclosure(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Disclosure::sizeHint() const {
  return {5 + static_cast<int>(std::ceil(glyphWidth(Glyph::chevronRight, 9))), 9};
}

void Disclosure::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintGlyph(painter, Glyph::chevronRight, QPointF(5, (height() - 9) / 2.0), 9,
             Palette::current()[Role::textSecondary]);
}

}  // namespace mosaro::kit
