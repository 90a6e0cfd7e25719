/*
 * Builds an inspector section from a heading row and a content area, and implements a text link
 * that can wrap. The section hands its replaceable widgets to two slots, which must exist before
 * the constructor calls the setters. The link measures and paints with the same font, line height
 * and side room, so the height it asks for matches the lines it draws.
 */
#include "ui/kit/Section.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ui/kit/PushButton.h"
#include "ui/kit/TextFit.h"
#include "ui/kit/TextLabel.h"
#include "ui/kit/WidgetSlot.h"

namespace mosaro::kit {

Section::Section(const QString& title, QWidget* content, PushButton* trailing, QWidget* parent)
    : QWidget(parent), heading_(new TextLabel({}, {11, Weight::semibold, 1.3, 0.3}, Role::textSecondary)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 18, 0, 0);
  column->setSpacing(0);
  auto* headingRow = new QWidget(this);
  headingRow->setFixedHeight(24);
  auto* row = new QHBoxLayout(headingRow);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  // The stretch gives the heading all spare width and so pushes the trailing button to the right
  // end.
  row->addWidget(heading_, 1, Qt::AlignVCenter);
  trailing_ = std::make_unique<WidgetSlot>(row, QMargins(), Qt::AlignVCenter);
  column->addWidget(headingRow);
  column->addSpacing(6);
  content_ = std::make_unique<WidgetSlot>(column);
  setTitle(title);
  setContent(content);
  setTrailing(trailing);
}

// Defined here, where WidgetSlot is a complete type; the header only declares it, and the unique
// pointers need the full type to delete it.
Section::~Section() = default;

void Section::setTitle(const QString& title) {
  // Keeps the title as given, for title() to return; the heading holds just the upper-case form.
  title_ = title;
  heading_->setText(title.toUpper());
}

QString Section::title() const { return title_; }

void Section::setContent(QWidget* content) { content_->set(content); }

QWidget* Section::content() const { return content_->get(); }

void Section::setTrailing(PushButton* trailing) { trailing_->set(trailing); }

Link::Link(const QString& label, Tap onTap, QWidget* parent) : Pressable(parent), label_(label) {
  // Not fixed in height: a wrapped label takes the lines it needs.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  setOnTap(std::move(onTap));
}

void Link::setLabel(const QString& label) {
  if (label == label_) return;
  label_ = label;
  updateGeometry();
  update();
}

namespace {

// 11 * 1.3 = 14.3, rounded up to 15 whole points per line.
const int kLinkLine = static_cast<int>(std::ceil(11 * 1.3));

}  // namespace

// The label keeps clear of the focus ring on every side: a line of 11 points is too low to share its
// height with the ring.
QSize Link::sizeHint() const {
  // Asks for the whole label on one line; wrapping comes in only when the layout grants less.
  const QFontMetricsF metrics(kitFont(11, Weight::semibold));
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(label_))) + 2 * kFocusRingRoom, kLinkLine + 2 * kFocusRingRoom};
}

int Link::heightForWidth(int width) const {
  const QFontMetricsF metrics(kitFont(11, Weight::semibold));
  // An empty label still takes one line. Three lines need 3 * 15 = 45 plus the ring's room above
  // and below.
  const qsizetype lines = std::max<qsizetype>(1, wrappedLines(metrics, label_, width - 2 * kFocusRingRoom).size());
  return kLinkLine * static_cast<int>(lines) + 2 * kFocusRingRoom;
}

AccessibleFacts Link::accessibleFacts() const {
  AccessibleFacts facts = Pressable::accessibleFacts();
  facts.role = QAccessible::Link;
  if (facts.name.isEmpty()) facts.name = label_;
  return facts;
}

void Link::paintContent(QPainter& painter, bool hovered, bool) {
  const QFont font = kitFont(11, Weight::semibold);
  const QFontMetricsF metrics(font);
  QFont shown = font;
  // The underline goes on a copy; measuring uses the plain font, so hovering does not alter the
  // wrapping.
  shown.setUnderline(hovered);
  painter.setFont(shown);
  painter.setPen(Palette::current()[Role::accentText]);
  // Given less than its one line, the label wraps at words; the lines stand centred in the height.
  const double room = width() - 2 * kFocusRingRoom;
  // The same room as in heightForWidth(), so both arrive at the same line breaks.
  const QStringList lines = wrappedLines(metrics, label_, room);
  // Two lines in a height of 50 start at (50 - 30) / 2 = 10. Given too little height, the start
  // turns negative and the lines overflow evenly at top and bottom.
  double y = (height() - lines.size() * kLinkLine) / 2.0;
  for (const QString& line : lines) {
    // Each line is also elided, for one that is still wider than the room after wrapping.
    painter.drawText(
        QPointF(kFocusRingRoom, y + (kLinkLine - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent()),
        elided(metrics, line, room, this));
    y += kLinkLine;
  }
}

}  // namespace mosaro::kit
