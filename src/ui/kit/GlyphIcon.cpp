/*
 * Shows one glyph centred in a fixed-size widget that lets mouse events through to what lies
 * beneath. Setters return early when nothing changes; a new glyph or size also renews the layout,
 * while a colour only repaints.
 */
#include "ui/kit/GlyphIcon.h"

#include <QPainter>

#include <cmath>

namespace mosaro::kit {

GlyphIcon::GlyphIcon(Glyph glyph, std::optional<double> size, QWidget* parent)
    : QWidget(parent), glyph_(glyph), size_(size.value_or(kDefaultSize)) {
  installKitAccessibility();
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void GlyphIcon::setGlyph(Glyph glyph) {
  if (glyph == glyph_) return;
  glyph_ = glyph;
  updateGeometry();
  update();
}

void GlyphIcon::setGlyphSize(double size) {
  if (size == size_) return;
  size_ = size;
  updateGeometry();
  update();
}

void GlyphIcon::setColorRole(Role role) {
  // With a fixed colour set, even the same role must go on, to drop that colour.
  if (role == role_ && !color_) return;
  role_ = role;
  color_.reset();
  update();
}

void GlyphIcon::setColor(const QColor& color) {
  const std::optional<QColor> next = color.isValid() ? std::optional<QColor>(color) : std::nullopt;
  if (next == color_) return;
  color_ = next;
  update();
}

// Looked up at each call, so a repaint picks up the current palette.
QColor GlyphIcon::color() const { return color_ ? *color_ : Palette::current()[role_]; }

QSize GlyphIcon::sizeHint() const {
  // Rounds up so nothing is cut off; the slack keeps a rounding error just above 24 from giving
  // 25.
  return {static_cast<int>(std::ceil(glyphWidth(glyph_, size_) - 1e-6)), static_cast<int>(std::ceil(size_ - 1e-6))};
}

AccessibleFacts GlyphIcon::accessibleFacts() const {
  AccessibleFacts facts;
  facts.role = QAccessible::Graphic;
  facts.hidden = true;
  return facts;
}

void GlyphIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const double w = glyphWidth(glyph_, size_);
  paintGlyph(painter, glyph_, QPointF((width() - w) / 2, (height() - size_) / 2), size_, color());
}

}  // namespace mosaro::kit
