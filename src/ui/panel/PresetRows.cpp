/*
 * Builds the panel's preset rows and sorts out clicks between a row and the draft buttons inside
 * it. PresetRow::setContent spreads one preset over the drawing, the PresetName and the shortcut,
 * and PresetName::setContent turns pill, keep and revert on or off by the draft mark. A press that
 * those buttons leave unhandled climbs to PresetName, which stops it if it lies on one of them and
 * otherwise lets it climb on to the row.
 */
#include "ui/panel/PresetRows.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include "model/Layout.h"
#include "strings/CurrentTexts.h"
#include "ui/kit/Badges.h"
#include "ui/kit/GlyphIcon.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PresetDrawing.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/TextFit.h"
#include "ui/kit/TextLabel.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui {

using kit::Palette;
using kit::Role;

// The palette is read at each paint, so the tint follows a change of colours with the next
// repaint.
void paintRowHover(QPainter& painter, const QRectF& rect) {
  painter.fillRect(rect, kit::withOpacity(Palette::current()[Role::text], 0.05));
}

void paintRowDivider(QPainter& painter, const QWidget* row) {
  // Starts where the row's content starts, after its 12-point margin, and runs to the right edge:
  // in a row 332 wide it covers x from 12 to 332.
  painter.fillRect(QRectF(12, 0, row->width() - 12, 1), Palette::current()[Role::border]);
}

PresetName::PresetName(bool bold, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  name_ = new kit::TextLabel({}, {13, bold ? kit::Weight::semibold : kit::Weight::regular}, Role::text, this);
  name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  name_->setMinimumWidth(24);
  row->addWidget(name_, 1);
  pill_ = new kit::Pill({}, this);
  row->addWidget(pill_, 0, Qt::AlignVCenter);
  row->addSpacing(4);
  keep_ = new kit::PushButton({}, {}, kit::ButtonKind::plain, this);
  keep_->setCompact(true);
  row->addWidget(keep_, 0, Qt::AlignVCenter);
  revert_ = new kit::PushButton({}, {}, kit::ButtonKind::quiet, this);
  revert_->setCompact(true);
  row->addWidget(revert_, 0, Qt::AlignVCenter);
  // The casts give the list one element type, which three different pointer types would not. The
  // explicit hide() keeps the parts hidden when the parent is shown, until setContent finds a
  // draft.
  for (QWidget* part : {static_cast<QWidget*>(pill_), static_cast<QWidget*>(keep_), static_cast<QWidget*>(revert_)}) {
    part->hide();
  }
}

void PresetName::setContent(const QString& name, DraftMark draft, kit::Pressable::Tap onKeep,
                        kit::Pressable::Tap onRevert) {
  name_->setText(name);
  const bool drafted = draft != DraftMark::none;
  // With a draft the name shrinks first; alone it takes the row.
  name_->setSizePolicy(drafted ? QSizePolicy::Ignored : QSizePolicy::Preferred, QSizePolicy::Preferred);
  kit::letShrink(name_, drafted);
  // Without a draft both callbacks are dropped and the hidden parts keep their old texts; the next
  // draft overwrites these before they show.
  if (drafted) {
    const Texts& t = texts();
    pill_->setText(q(draft == DraftMark::isNew ? t.newPreset() : t.changed()));
    keep_->setLabel(q(t.keep()));
    revert_->setLabel(q(draft == DraftMark::isNew ? t.remove() : t.revert()));
    keep_->setOnPressed(std::move(onKeep));
    revert_->setOnPressed(std::move(onRevert));
  }
  pill_->setVisible(drafted);
  keep_->setVisible(drafted);
  revert_->setVisible(drafted);
}

bool PresetName::onDraftButton(QPointF at) const {
  for (const QWidget* button : {static_cast<const QWidget*>(keep_), static_cast<const QWidget*>(revert_)}) {
    // A hidden button can still have a geometry from before, so visibility is tested too. The
    // geometry and `at` are both in this widget's coordinates.
    if (button->isVisibleTo(this) && button->geometry().contains(at.toPoint())) return true;
  }
  return false;
}

void PresetName::mousePressEvent(QMouseEvent* event) {
  if (onDraftButton(event->position())) {
    event->accept();
  } else {
    // Ignoring the event makes Qt offer it to the parent, so a press on the name reaches the row.
    event->ignore();
  }
}

void PresetName::mouseReleaseEvent(QMouseEvent* event) {
  if (onDraftButton(event->position())) {
    event->accept();
  } else {
    event->ignore();
  }
}

PresetRow::PresetRow(kit::KitData* data, QWidget* parent) : kit::Pressable(parent) {
  setFixedHeight(44);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(10);
  drawing_ = new kit::PresetDrawing(data, Layout("", nullptr), 20, true, this);
  drawing_->setFixedWidth(46);
  row->addWidget(drawing_, 0, Qt::AlignVCenter);
  name_ = new PresetName(false, this);
  row->addWidget(name_, 1, Qt::AlignVCenter);
  keys_ = new kit::Shortcut({}, this);
  row->addWidget(keys_, 0, Qt::AlignVCenter);
  keys_->hide();
}

void PresetRow::setContent(const Layout& preset, const QString& hotkey, DraftMark draft, bool divider, Tap onTap,
                       Tap onKeep, Tap onRevert, const QString& keysNote) {
  drawing_->setLayout(preset);
  const QString name = q(preset.name);
  name_->setContent(name, draft, std::move(onKeep), std::move(onRevert));
  setAccessibleLabel(name);
  // The hot key gives way to the draft's pill and buttons: with the text "F5" and a changed draft
  // the caps stay hidden, and they show once the mark is none.
  const bool showKeys = !hotkey.isEmpty() && draft == DraftMark::none;
  if (showKeys) keys_->setCaps({hotkey});
  keys_->setNote(keysNote);
  if (toolTip() != keysNote) setToolTip(keysNote);
  keys_->setVisible(showKeys);
  if (divider_ != divider) {
    divider_ = divider;
    // paintContent draws the divider, so a change of it needs a repaint.
    QWidget::update();
  }
  setOnTap(std::move(onTap));
}

void PresetRow::paintContent(QPainter& painter, bool hovered, bool) {
  if (hovered) paintRowHover(painter, rect());
  if (divider_) paintRowDivider(painter, this);
}

AllPresetsRow::AllPresetsRow(QWidget* parent) : kit::Pressable(parent) {
  setFixedHeight(36);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(6);
  label_ = new kit::TextLabel({}, {13, kit::Weight::medium}, Role::accent, this);
  row->addWidget(label_, 1, Qt::AlignVCenter);
  count_ = new kit::TextLabel({}, {13}, Role::textSecondary, this);
  row->addWidget(count_, 0, Qt::AlignVCenter);
  auto* chevron = new kit::GlyphIcon(kit::Glyph::chevronRight, 10, this);
  chevron->setColorRole(Role::textSecondary);
  row->addWidget(chevron, 0, Qt::AlignVCenter);
}

void AllPresetsRow::setContent(const QString& label, int count, Tap onTap) {
  label_->setText(label);
  count_->setText(QString::number(count));
  setAccessibleLabel(label);
  setOnTap(std::move(onTap));
}

void AllPresetsRow::paintContent(QPainter& painter, bool hovered, bool) {
  if (hovered) paintRowHover(painter, rect());
  paintRowDivider(painter, this);
}

}  // namespace mosaro::ui
