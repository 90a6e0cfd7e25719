/*
 * Small building blocks the panel is put together from: cards, a spacer around a piece, a line,
 * section captions, notices and the logo. Each one lays out its children in its constructor and
 * takes its texts later through setters. The painted ones fetch their colours from the current
 * palette while painting, so they hold no colour that could go stale.
 */
#include "ui/panel/PanelParts.h"

#include <QBoxLayout>
#include <QPainter>

#include "ui/kit/Painting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/TextLabel.h"
#include "ui/kit/Theme.h"
#include "ui/kit/WidgetSlot.h"

namespace mosaro::ui {

using kit::Palette;
using kit::Role;

QColor panelCardColor() {
  const QColor surface = Palette::current()[Role::surface];
  return kit::systemGlass() ? kit::withOpacity(surface, 0.72) : surface;
}

// Qt sends a tooltip change event even when the text is the same; the comparison keeps repeated
// syncs from causing one each time.
void setTip(QWidget* widget, const QString& tip) {
  if (widget->toolTip() != tip) widget->setToolTip(tip);
}

Card::Card(Fill fill, QWidget* parent) : QWidget(parent), fill_(fill) {
  body_ = new QVBoxLayout(this);
  body_->setContentsMargins(12, 12, 12, 12);
  body_->setSpacing(0);
  // The clip radius has to match the radius in paintEvent, or the content would be cut along a
  // different curve than the background.
  kit::setClipRadius(this, 12);
}

void Card::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor fill = fill_ == Fill::accentSoft ? Palette::current()[Role::accentSoft] : panelCardColor();
  kit::paintRoundedBox(painter, rect(), 12, fill);
}

// The gap is the layout's top margin, so it belongs to this widget and not to the piece. Hide the
// Spaced itself: hiding just the piece would leave the margin standing. Adding the piece to the
// layout also makes it a child of this widget.
Spaced::Spaced(int gapAbove, QWidget* piece, QWidget* parent) : QWidget(parent), piece_(piece) {
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, gapAbove, 0, 0);
  box->setSpacing(0);
  box->addWidget(piece);
}

Rule::Rule(QWidget* parent) : QWidget(parent) {
  setFixedHeight(1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Rule::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Palette::current()[Role::border]);
}

SectionLabel::SectionLabel(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 0, 0, 0);
  row->setSpacing(8);
  caption_ = new kit::TextLabel({}, {11, kit::Weight::semibold, 1.3, 0.4}, Role::textSecondary, this);
  caption_->setHeading(true);
  // The trailing view takes what the caption leaves, never the caption's own room.
  caption_->setSizePolicy(QSizePolicy::Minimum, caption_->sizePolicy().verticalPolicy());
  row->addWidget(caption_);
  row->addStretch(1);
  // Created after the stretch, which pushes the slot's content to the right end of the row.
  trailing_ = std::make_unique<kit::WidgetSlot>(row, QMargins(), Qt::AlignVCenter);
  setMinimumHeight(28);
}

// Defined here because the header merely declares WidgetSlot, and unique_ptr needs the complete
// type to delete it.
SectionLabel::~SectionLabel() = default;

void SectionLabel::setText(const QString& text) { caption_->setText(text.toUpper()); }

void SectionLabel::setTrailing(QWidget* trailing) { trailing_->set(trailing); }

QWidget* SectionLabel::trailing() const { return trailing_->get(); }

Notice::Notice(QWidget* parent) : Card(Fill::accentSoft, parent) {
  auto* row = new QHBoxLayout();
  row->setSpacing(12);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  title_ = new kit::TextLabel({}, {13, kit::Weight::semibold}, Role::text, this);
  title_->setMaxLines(0);
  note_ = new kit::TextLabel({}, {11}, Role::textSecondary, this);
  note_->setMaxLines(0);
  texts->addWidget(title_);
  texts->addWidget(note_);
  row->addLayout(texts, 1);
  button_ = new kit::PushButton({}, {}, kit::ButtonKind::primary, this);
  button_->setCompact(true);
  row->addWidget(button_, 0, Qt::AlignVCenter);
  body()->addLayout(row);
}

void Notice::setContent(const QString& title, const QString& note, const QString& button, kit::Pressable::Tap onPressed) {
  title_->setText(title);
  note_->setText(note);
  button_->setLabel(button);
  button_->setAccessibleLabel(button);
  button_->setOnPressed(std::move(onPressed));
}

Logo::Logo(QWidget* parent) : QWidget(parent) { setFixedSize(22, 22); }

void Logo::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Palette& colors = Palette::current();
  kit::paintRoundedBox(painter, QRectF(0, 0, 22, 22), 6, colors[Role::accent]);
  // One tall block and, 2 points to its right, two blocks stacked 2 points apart.
  const QColor on = colors[Role::onAccent];
  // This gives inner = 22 - 8 = 14 and block = (14 - 2) / 2 = 6. The right-hand blocks start at 4
  // + 6 + 2 = 12 and end at 18, leaving the same 4 points of margin as on the left.
  const double inset = 4, inner = 22 - 2 * inset, block = (inner - 2) / 2;
  kit::paintRoundedBox(painter, QRectF(inset, inset, block, inner), 1.5, on);
  kit::paintRoundedBox(painter, QRectF(inset + block + 2, inset, block, block), 1.5, on);
  kit::paintRoundedBox(painter, QRectF(inset + block + 2, inset + block + 2, block, block), 1.5, on);
}

}  // namespace mosaro::ui
