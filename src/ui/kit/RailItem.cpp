/*
 * Draws one rail entry, a glyph above a short label, at a size that does not depend on the label.
 * Selection lives in the Pressable base and decides fill, ink and font weight at each paint. A
 * label that fits is centred; a longer one is drawn whole through a fading pen and a clip.
 */
#include "ui/kit/RailItem.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

#include "ui/kit/Painting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/TextFit.h"
#include "ui/kit/Typography.h"

namespace mosaro::kit {
namespace {

// Nearly the rail's whole width, so that the longest label, "Настройки", fits whole at 11 points of DejaVu
// Sans, semibold.
constexpr double kWidth = 72;
constexpr double kPad = 8;
constexpr double kIcon = 18;
constexpr double kGap = 4;
constexpr double kLabelLine = 11 * 1.3;

}  // namespace

RailItem::RailItem(const QString& label, Glyph icon, bool selected, Tap onTap, QWidget* parent)
    : Pressable(parent), label_(label), icon_(icon) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setSelected(selected);
  setOnTap(std::move(onTap));
}

void RailItem::setLabel(const QString& label) {
  if (label == label_) return;
  label_ = label;
  // A repaint is enough, since sizeHint() uses constants alone.
  update();
}

void RailItem::setIcon(Glyph icon) {
  if (icon == icon_) return;
  icon_ = icon;
  update();
}

QSize RailItem::sizeHint() const {
  // The height is 16 + 18 + 4 + 14.3 = 52.3, rounded up to 53.
  return {static_cast<int>(kWidth), static_cast<int>(std::ceil(2 * kPad + kIcon + kGap + kLabelLine))};
}

AccessibleFacts RailItem::accessibleFacts() const {
  AccessibleFacts facts = Pressable::accessibleFacts();
  if (facts.name.isEmpty()) facts.name = label_;
  return facts;
}

void RailItem::paintContent(QPainter& painter, bool hovered, bool) {
  const Palette& colors = Palette::current();
  // An unset selection state counts as not selected.
  const bool isSelected = selected().value_or(false);
  if (isSelected) {
    paintRoundedBox(painter, QRectF(rect()), 10, colors[Role::accentSoft]);
  } else if (hovered) {
    paintRoundedBox(painter, QRectF(rect()), 10, withOpacity(colors[Role::text], 0.05));
  }
  const QColor ink = isSelected ? colors[Role::accentText] : colors[Role::textSecondary];
  // Centred by the glyph's own width, which may differ from its nominal size.
  paintGlyph(painter, icon_, QPointF((width() - glyphWidth(icon_, kIcon)) / 2, kPad), kIcon, ink);

  const QFont font = kitFont(11, isSelected ? Weight::semibold : Weight::regular);
  const QFontMetricsF metrics(font);
  painter.setFont(font);
  const double advance = metrics.horizontalAdvance(label_);
  const double inner = width() - 2;
  const double top = kPad + kIcon + kGap;
  // Centres the font's height in the label line: with ascent 10 and descent 3, 30 + (14.3 - 13) /
  // 2 + 10 = 40.65.
  const double baseline = top + (kLabelLine - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
  if (advance <= inner) {
    painter.setPen(ink);
    painter.drawText(QPointF((width() - advance) / 2, baseline), label_);
    return;
  }
  // Too long: start at the left inset and fade out towards the right edge.
  fitsRoom(label_, advance, inner, this);
  // At a width of 72 the ink is full up to 59 and gone at 71, the right end of the clip.
  QLinearGradient fade(width() - 13, 0, width() - 1, 0);
  fade.setColorAt(0, ink);
  fade.setColorAt(1, withOpacity(ink, 0));
  painter.setPen(QPen(QBrush(fade), 1));
  painter.setClipRect(QRectF(1, top, inner, kLabelLine));
  painter.drawText(QPointF(1, baseline), label_);
}

}  // namespace mosaro::kit
