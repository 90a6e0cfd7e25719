/*
 * Measures, paints and describes a field that looks like a closed drop-down list. The label drives
 * all three: setLabel() stores it and asks for a new layout and a repaint, and sizeHint(),
 * accessibleFacts() and paintContent() read it back.
 */
#include "ui/kit/MenuField.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "ui/kit/Glyph.h"
#include "ui/kit/Painting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/TextFit.h"
#include "ui/kit/Typography.h"

namespace mosaro::kit {
namespace {

constexpr double kMargin = 10;
constexpr double kChevron = 9;

}  // namespace

MenuFieldBase::MenuFieldBase(QWidget* parent) : Pressable(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MenuFieldBase::setLabel(const QString& label) {
  if (label == label_) return;
  label_ = label;
  updateGeometry();
  update();
}

// The width at which the label fits uncut: a label 100 wide gives 20 + 100 + 8 + 9 = 137. In less
// room paintContent() shortens it.
QSize MenuFieldBase::sizeHint() const {
  const QFontMetricsF metrics(kitFont(13));
  return {static_cast<int>(std::ceil(2 * kMargin + metrics.horizontalAdvance(label_) + 8 + kChevron)), 28};
}

AccessibleFacts MenuFieldBase::accessibleFacts() const {
  AccessibleFacts facts = Pressable::accessibleFacts();
  facts.role = QAccessible::ComboBox;
  // A name set elsewhere wins; the label stands in so that the field is not left nameless.
  if (facts.name.isEmpty()) facts.name = label_;
  facts.description = label_;
  facts.value = label_;
  return facts;
}

void MenuFieldBase::paintContent(QPainter& painter, bool hovered, bool) {
  const Palette& colors = Palette::current();
  paintRoundedBox(painter, QRectF(rect()), 8, colors[Role::field], colors[Role::border], 1);
  if (hovered) paintRoundedBox(painter, QRectF(rect()), 8, withOpacity(colors[Role::text], 0.04));
  const QFont font = kitFont(13);
  const QFontMetricsF metrics(font);
  const double chevronW = glyphWidth(Glyph::chevronDown, kChevron);
  const double available = std::max(0.0, width() - 2 * kMargin - chevronW - 8);
  painter.setFont(font);
  painter.setPen(colors[Role::text]);
  // drawText() takes the baseline: with height 28, ascent 12 and descent 4 it lies at 6 + 12 = 18.
  painter.drawText(QPointF(kMargin, (height() - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent()),
                   elided(metrics, label_, available, this));
  paintGlyph(painter, Glyph::chevronDown, QPointF(width() - kMargin - chevronW, (height() - kChevron) / 2), kChevron,
             colors[Role::textSecondary]);
}

}  // namespace mosaro::kit
