/*
 * Draws a push button and reports the size it wants. The kind picks fill, ink and font weight
 * through one table, which sizing and painting both read, so the measured label matches the drawn
 * one. Setters ignore an unchanged value; otherwise they store it and ask for a new layout, a
 * repaint or both, depending on what the value affects. Taps, hover and the pressed state come
 * from the Pressable base, which hands the last two to the painting code.
 */
#include "ui/kit/PushButton.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "ui/kit/Painting.h"
#include "ui/kit/TextFit.h"
#include "ui/kit/Typography.h"

namespace mosaro::kit {
namespace {

constexpr double kGlyphSize = 13;
constexpr double kGlyphGap = 6;

// Without a fill, whatever lies behind the button shows through, including the underlay if one is
// set.
struct KindLook {
  std::optional<Role> fill;
  Role ink;
  Weight weight;
  bool outlined = false;
};

KindLook lookOf(ButtonKind kind) {
  switch (kind) {
    case ButtonKind::primary:
      return {Role::accent, Role::onAccent, Weight::semibold};
    case ButtonKind::soft:
      return {Role::accentSoft, Role::accentText, Weight::semibold};
    case ButtonKind::secondary:
      return {std::nullopt, Role::text, Weight::medium, true};
    case ButtonKind::plain:
      return {std::nullopt, Role::text, Weight::medium};
    case ButtonKind::quiet:
      return {std::nullopt, Role::textSecondary, Weight::medium};
    case ButtonKind::danger:
      return {std::nullopt, Role::danger, Weight::medium};
  }
  // Reached only by a value outside the enumerators; it then looks like `plain`.
  return {std::nullopt, Role::text, Weight::medium};
}

}  // namespace

PushButton::PushButton(const QString& label, Tap onPressed, ButtonKind kind, QWidget* parent)
    : Pressable(parent), label_(label), kind_(kind) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setOnTap(std::move(onPressed));
}

void PushButton::setLabel(const QString& label) {
  if (label == label_) return;
  label_ = label;
  updateGeometry();
  update();
}

void PushButton::setKind(ButtonKind kind) {
  if (kind == kind_) return;
  kind_ = kind;
  // The kind changes both the label's weight and the side inset, so the wanted width can change
  // with it.
  updateGeometry();
  update();
}

void PushButton::setCompact(bool compact) {
  if (compact == compact_) return;
  compact_ = compact;
  updateGeometry();
  update();
}

void PushButton::setGlyph(std::optional<Glyph> glyph) {
  if (glyph == glyph_) return;
  glyph_ = glyph;
  updateGeometry();
  update();
}

void PushButton::setExpand(bool expand) {
  if (expand == expand_) return;
  expand_ = expand;
  setSizePolicy(expand ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
  updateGeometry();
}

void PushButton::setUnderlay(std::optional<Role> role) {
  if (role == underlay_) return;
  underlay_ = role;
  // Only a colour changes, so no new layout is needed.
  update();
}

double PushButton::sideInset() const {
  // These two kinds keep the same inset whether compact or not.
  if (kind_ == ButtonKind::plain || kind_ == ButtonKind::quiet) return 8;
  return compact_ ? 10 : 14;
}

QSize PushButton::sizeHint() const {
  const QFontMetricsF metrics(kitFont(13, lookOf(kind_).weight));
  // Rounded up so the label is not cut by a fraction: a regular primary button without a glyph and
  // a label 50.2 wide gives 28 + 50.2 = 78.2, so 79.
  double width = 2 * sideInset() + metrics.horizontalAdvance(label_);
  if (glyph_) width += glyphWidth(*glyph_, kGlyphSize) + (label_.isEmpty() ? 0 : kGlyphGap);
  return {static_cast<int>(std::ceil(width)), compact_ ? 28 : 34};
}

// Leaves out the label, which can be elided. This matters with `expand`; otherwise the Fixed
// policy holds the button to sizeHint().
QSize PushButton::minimumSizeHint() const {
  const int glyph = glyph_ ? static_cast<int>(std::ceil(glyphWidth(*glyph_, kGlyphSize))) : 0;
  return {static_cast<int>(2 * sideInset()) + glyph, compact_ ? 28 : 34};
}

AccessibleFacts PushButton::accessibleFacts() const {
  AccessibleFacts facts = Pressable::accessibleFacts();
  if (facts.name.isEmpty()) facts.name = label_;
  return facts;
}

void PushButton::paintContent(QPainter& painter, bool hovered, bool pressed) {
  const Palette& colors = Palette::current();
  const KindLook look = lookOf(kind_);
  // Stays in force for the rest of the painting, so fills, glyph and label fade together.
  if (!tappable()) painter.setOpacity(0.4);
  const QRectF box = QRectF(rect());
  const double r = radius();
  if (underlay_) paintRoundedBox(painter, box, r, colors[*underlay_]);
  if (look.fill) paintRoundedBox(painter, box, r, colors[*look.fill]);
  if (look.outlined) paintRoundedBox(painter, box, r, QColor(), colors[Role::border], 1);
  // Pressed outranks hovered. The tint goes over the fills but under glyph and label, whose ink
  // stays unchanged.
  const double tint = pressed ? 0.14 : hovered ? 0.07 : 0;
  if (tint > 0) {
    const QColor tintColor = kind_ == ButtonKind::primary ? QColor(Qt::black) : colors[Role::text];
    paintRoundedBox(painter, box, r, withOpacity(tintColor, tint));
  }

  const QColor ink = colors[look.ink];
  const QFont font = kitFont(13, look.weight);
  const QFontMetricsF metrics(font);
  const double glyphW = glyph_ ? glyphWidth(*glyph_, kGlyphSize) : 0;
  const double gap = glyph_ && !label_.isEmpty() ? kGlyphGap : 0;
  // What is left for the label: a regular primary button 100 wide with a glyph 13 wide leaves 100
  // - 28 - 13 - 6 = 53. Clamped, as a very narrow button would give a negative room.
  const double available = std::max(0.0, width() - 2 * sideInset() - glyphW - gap);
  const QString shown = elided(metrics, label_, available, this);
  const double contentW = glyphW + gap + metrics.horizontalAdvance(shown);
  // Glyph, gap and shortened label are centred as one block.
  double x = (width() - contentW) / 2;
  if (glyph_) {
    paintGlyph(painter, *glyph_, QPointF(x, (height() - kGlyphSize) / 2), kGlyphSize, ink);
    x += glyphW + gap;
  }
  painter.setFont(font);
  painter.setPen(ink);
  const double baseline = (height() - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
  painter.drawText(QPointF(x, baseline), shown);
}

}  // namespace mosaro::kit
