#pragma once

#include <QProxyStyle>

namespace mosaro::kit {

class Palette;

// The look of stock Qt parts in the kit's theme: menus (surface fill, border, 28-point rows with a check
// slot, 4 points above and below the rows), tooltips (text colour fill, 11-point text, 400 ms delay),
// scroll bars (a thin rounded thumb on no track, no arrow buttons; always shown, so it can be dragged).
// Colours come from the theme in force at paint time. Menus are square: without a compositor a top-level
// window has no transparent corners.
class KitStyle : public QProxyStyle {
 public:
  // A label wider than this is cut with an ellipsis: a long name never widens a menu across the screen.
  static constexpr double kLongestLabel = 420;
  // The breadth of a scroll bar and of the thumb drawn inside it.
  static constexpr int kScrollBarExtent = 10;
  static constexpr int kScrollThumbBreadth = 6;

  KitStyle();

  int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget = nullptr) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                       const QWidget* widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  // The extension arrows of menu bars and tool bars read their image files only when first drawn or
  // measured: the menu bar made at start is drawn only by a global-menu service.
  QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
};

// The thumb's colour in `colors`, at rest or under the pointer (also while dragged).
QColor scrollThumbColor(const Palette& colors, bool active);

// One shared instance for widgets that take the kit's look whatever the application style is (the
// choice menu). Never deleted.
KitStyle* menuStyle();

}  // namespace mosaro::kit
