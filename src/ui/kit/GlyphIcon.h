#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

#include "ui/kit/Accessible.h"
#include "ui/kit/Glyph.h"
#include "ui/kit/Palette.h"

namespace mosaro::kit {

// One glyph at a size and colour: `size` high and the glyph's view box wide in proportion. Hidden from
// accessibility. Repaints only when the glyph, the size or the colour changes.
class GlyphIcon : public QWidget, public AccessibleWidget {
  Q_OBJECT

 public:
  static constexpr double kDefaultSize = 16;

  // Without a size the icon is 16 high; without a colour it takes the `text` role.
  explicit GlyphIcon(Glyph glyph, std::optional<double> size = std::nullopt, QWidget* parent = nullptr);

  void setGlyph(Glyph glyph);
  Glyph glyph() const { return glyph_; }
  void setGlyphSize(double size);
  double glyphSize() const { return size_; }
  // A palette role, followed through theme switches.
  void setColorRole(Role role);
  // A fixed colour; an invalid one goes back to the role.
  void setColor(const QColor& color);
  QColor color() const;

  QSize sizeHint() const override;
  AccessibleFacts accessibleFacts() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Glyph glyph_;
  double size_;
  Role role_ = Role::text;
  std::optional<QColor> color_;
};

}  // namespace mosaro::kit
