/*
 * Draws menus, tooltips and scroll bars in the kit's colours over Qt's Fusion style, which handles
 * whatever the overrides pass on. Menus are measured first and painted later: sizeFromContents()
 * reserves the width of a row and drawControl() divides it again with the same font, insets and
 * gaps, so a change in one needs the same change in the other. For scroll bars subControlRect() is
 * the one source of geometry, for Qt's hit testing and for drawComplexControl() alike. The style
 * holds no state of its own; extension arrows come from an icon engine that keeps the request
 * until it is needed.
 */
#include "ui/kit/KitStyle.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

#include "ui/kit/Glyph.h"
#include "ui/kit/Palette.h"
#include "ui/kit/TextFit.h"
#include "ui/kit/Typography.h"

namespace mosaro::kit {
namespace {

constexpr int kRowHeight = 28;
// The menu has no horizontal margin of its own, so this is the whole distance from the row's edge
// to its contents.
constexpr int kSideInset = 10;
// Reserved in each row, ticked or not, so that the labels of a menu line up.
constexpr int kCheckSlot = 18;
constexpr int kSeparatorHeight = 9;

// A stock icon whose files are read at its first use. Qt finds the format of a stock icon's file by
// asking every image-format plugin, so the first stock icon made loads all of them (the SVG library
// among them) into a program that may never draw it.
class DeferredStockIcon final : public QIconEngine {
 public:
  // Keeps what the later request needs. The option is copied because the caller's may be gone by
  // then, and just its QStyleOption part survives the copy. The const casts serve the QPointer
  // members; the style is still used through a const call.
  DeferredStockIcon(const QStyle* style, QStyle::StandardPixmap which, const QStyleOption* option,
                    const QWidget* widget)
      : style_(const_cast<QStyle*>(style)),
        which_(which),
        option_(option ? *option : QStyleOption()),
        hasOption_(option != nullptr),
        widget_(const_cast<QWidget*>(widget)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return icon().pixmap(size, scale, mode, state);
  }
  // Resolving first matters for additions: icon() assigns the whole stock icon, so anything added
  // before that would be lost.
  void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override {
    icon().addPixmap(pixmap, mode, state);
  }
  void addFile(const QString& file, const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    icon().addFile(file, size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return icon().availableSizes(mode, state);
  }
  QString iconName() override { return icon().name(); }
  // Answered without reading: the base style draws these arrows from files of its own.
  bool isNull() override { return resolved_ ? icon_.isNull() : false; }
  QString key() const override { return QStringLiteral("mosaro.deferredStockIcon"); }
  // A copy made before the first use asks the style for itself; one made afterwards shares the
  // icon already read.
  QIconEngine* clone() const override { return new DeferredStockIcon(*this); }

 private:
  // Each call that needs image data comes through here. The flag is set before the style is asked,
  // so the request is made at most once, even when it yields nothing. If the style was deleted
  // before the first use, the icon stays empty and isNull() reports that from then on.
  QIcon& icon() {
    if (!resolved_) {
      resolved_ = true;
      if (style_) icon_ = style_->standardIcon(which_, hasOption_ ? &option_ : nullptr, widget_.data());
    }
    return icon_;
  }

  // Becomes null when the style is deleted, for an icon can outlive the style that made it.
  QPointer<QStyle> style_;
  QStyle::StandardPixmap which_;
  QStyleOption option_;
  // Tells a missing option from a default one, so that the style gets null where the caller passed
  // null.
  bool hasOption_;
  QPointer<QWidget> widget_;
  bool resolved_ = false;
  QIcon icon_;
};

}  // namespace

// The proxy takes ownership of the Fusion style, so parts not overridden here look the same on
// each platform.
KitStyle::KitStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int KitStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returnData) const {
  switch (hint) {
    case SH_ToolTip_WakeUpDelay:
      return 400;
    // A menu taller than the screen scrolls instead of breaking into several columns.
    case SH_Menu_Scrollable:
      return 1;
    default:
      return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
}

int KitStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_MenuVMargin:
      return 4;
    case PM_MenuHMargin:
      return 0;
    // Room for the one-pixel line that PE_FrameMenu draws.
    case PM_MenuPanelWidth:
      return 1;
    case PM_ToolTipLabelFrameWidth:
      return 5;
    case PM_ScrollBarExtent:
      return kScrollBarExtent;
    // Read back by subControlRect() as the least length of the thumb.
    case PM_ScrollBarSliderMin:
      return 32;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

// Measures a menu row from its text alone; the size passed in counts just for a separator's width.
// A label 100 wide with a shortcut 40 wide gives 10 + 18 + 100 + 10 + 24 + 40 = 202.
QSize KitStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                 const QWidget* widget) const {
  if (type != CT_MenuItem) return QProxyStyle::sizeFromContents(type, option, size, widget);
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (item == nullptr) return QProxyStyle::sizeFromContents(type, option, size, widget);
  if (item->menuItemType == QStyleOptionMenuItem::Separator) return {size.width(), kSeparatorHeight};
  const QFontMetricsF metrics(kitFont(13));
  QString label = item->text;
  QString shortcut;
  // Qt puts the shortcut after a tab in the item's text. Only the label is capped; the shortcut
  // keeps its full width.
  if (const qsizetype tab = label.indexOf(QLatin1Char('\t')); tab >= 0) {
    shortcut = label.mid(tab + 1);
    label = label.left(tab);
  }
  double width = kSideInset + kCheckSlot + std::min(metrics.horizontalAdvance(label), kLongestLabel) + kSideInset;
  if (!shortcut.isEmpty()) width += 24 + metrics.horizontalAdvance(shortcut);
  if (item->menuItemType == QStyleOptionMenuItem::SubMenu) width += 14;
  // Rounded up, since a lost fraction would leave the label too little room and cut it with an
  // ellipsis.
  return {static_cast<int>(std::ceil(width)), kRowHeight};
}

void KitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
  const Palette& colors = Palette::current();
  switch (element) {
    case PE_PanelMenu:
      painter->fillRect(option->rect, colors[Role::surface]);
      return;
    case PE_FrameMenu: {
      painter->save();
      painter->setPen(QPen(colors[Role::border], 1));
      painter->setBrush(Qt::NoBrush);
      // The pen is centred on its path, so half a pixel inwards puts the line wholly on the
      // outermost pixels of the rectangle.
      painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
      painter->restore();
      return;
    }
    case PE_PanelTipLabel:
      // Text colour at 92 % over the page colour: without a compositor the box cannot be translucent.
      painter->fillRect(option->rect, blend(colors[Role::background], colors[Role::text], 0.92));
      return;
    default:
      QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
}

// Splits the bar into the stretch before the thumb, the thumb, and the stretch after it, with no
// gaps. With length 200, range 0..300 and page step 100 the thumb is 200 * 100 / 400 = 50; at
// position 150 it starts at 75, leaving 75 on either side.
QRect KitStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                               const QWidget* widget) const {
  const auto* bar = control == CC_ScrollBar ? qstyleoption_cast<const QStyleOptionSlider*>(option) : nullptr;
  if (bar == nullptr) return QProxyStyle::subControlRect(control, option, part, widget);
  // The whole bar is the groove: with no arrow buttons every point of it moves or pages the thumb.
  const QRect whole = bar->rect;
  const bool across = bar->orientation == Qt::Horizontal;
  const int length = across ? whole.width() : whole.height();
  // In 64 bits, because the distance between two int limits, and the product below, can exceed an
  // int.
  const qint64 span = qint64(bar->maximum) - bar->minimum;
  // Without a range the thumb fills the bar; drawComplexControl() then paints nothing.
  int thumb = length;
  if (span > 0) {
    const qint64 shown = qint64(length) * bar->pageStep / (span + std::max(bar->pageStep, 1));
    // Asked through proxy(), so a style wrapped around this one can change the minimum. A range of
    // 9900 with page step 100 would give a thumb of 2 in a bar of 200; it becomes 32.
    thumb = static_cast<int>(std::clamp<qint64>(shown, proxy()->pixelMetric(PM_ScrollBarSliderMin, bar, widget),
                                                length));
  }
  const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - thumb,
                                            bar->upsideDown);
  auto along = [&](int from, int size) {
    return across ? QRect(whole.left() + from, whole.top(), size, whole.height())
                  : QRect(whole.left(), whole.top() + from, whole.width(), size);
  };
  QRect rect;
  switch (part) {
    case SC_ScrollBarGroove:
      rect = whole;
      break;
    case SC_ScrollBarSlider:
      rect = along(start, thumb);
      break;
    case SC_ScrollBarSubPage:
      rect = along(0, start);
      break;
    case SC_ScrollBarAddPage:
      rect = along(start + thumb, length - start - thumb);
      break;
    default:  // the arrow buttons and the end stops take no room
      return {};
  }
  // Mirrors the part within the bar for right-to-left layouts.
  return visualRect(bar->direction, whole, rect);
}

void KitStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                  const QWidget* widget) const {
  const auto* bar = control == CC_ScrollBar ? qstyleoption_cast<const QStyleOptionSlider*>(option) : nullptr;
  if (bar == nullptr) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  if (bar->maximum <= bar->minimum) return;
  // A press on any part of the bar lights the thumb, while hovering does so only over the thumb
  // itself.
  const bool active = (bar->state & State_Sunken) != 0 ||
                      ((bar->state & State_MouseOver) != 0 && (bar->activeSubControls & SC_ScrollBarSlider) != 0);
  const QRectF thumb = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
  // (10 - 6) / 2 = 2 on each side, and 2 at each end as well: a thumb 50 long is painted as a pill
  // of 46 by 6.
  const double inset = (kScrollBarExtent - kScrollThumbBreadth) / 2.0;
  const QRectF shape = bar->orientation == Qt::Horizontal ? thumb.adjusted(2, inset, -2, -inset)
                                                          : thumb.adjusted(inset, 2, -inset, -2);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(scrollThumbColor(Palette::current(), active));
  painter->drawRoundedRect(shape, kScrollThumbBreadth / 2.0, kScrollThumbBreadth / 2.0);
  painter->restore();
}

void KitStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const {
  const Palette& colors = Palette::current();
  if (element == CE_MenuEmptyArea) {
    painter->fillRect(option->rect, colors[Role::surface]);
    return;
  }
  if (element != CE_MenuItem) {
    QProxyStyle::drawControl(element, option, painter, widget);
    return;
  }
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (item == nullptr) {
    QProxyStyle::drawControl(element, option, painter, widget);
    return;
  }
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const QRectF rect = item->rect;
  // Comes first, as the highlight below is translucent and needs the surface colour under it.
  painter->fillRect(rect, colors[Role::surface]);
  if (item->menuItemType == QStyleOptionMenuItem::Separator) {
    // The half pixel keeps the antialiased line on one row of pixels: a separator from 32 to 41
    // has its centre at 36.5, and the line fills row 36.
    const double y = std::floor(rect.center().y()) + 0.5;
    painter->setPen(QPen(colors[Role::border], 1));
    painter->drawLine(QPointF(rect.left() + kSideInset, y), QPointF(rect.right() - kSideInset, y));
    painter->restore();
    return;
  }
  const bool enabled = (item->state & State_Enabled) != 0;
  // A disabled row shows no highlight even when the keyboard has moved onto it.
  const bool selected = enabled && (item->state & State_Selected) != 0;
  if (selected) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(withOpacity(colors[Role::text], 0.07));
    painter->drawRoundedRect(rect.adjusted(4, 0, -4, 0), 6, 6);
  }
  const QColor textColor = enabled ? colors[Role::text] : colors[Role::textTertiary];
  const double left = rect.left() + kSideInset;
  if (item->checked) {
    const double glyph = 11;
    paintGlyph(*painter, Glyph::check,
               QPointF(left + (kCheckSlot - glyph) / 2, rect.top() + (rect.height() - glyph) / 2), glyph, textColor);
  }
  QString label = item->text;
  QString shortcut;
  if (const qsizetype tab = label.indexOf(QLatin1Char('\t')); tab >= 0) {
    shortcut = label.mid(tab + 1);
    label = label.left(tab);
  }
  const QFont font = kitFont(13);
  painter->setFont(font);
  const QFontMetricsF metrics(font);
  // The 14 for a submenu hold the chevron of 9 and a gap of 5 before it.
  const double right = rect.right() - kSideInset - (item->menuItemType == QStyleOptionMenuItem::SubMenu ? 14 : 0);
  double shortcutWidth = shortcut.isEmpty() ? 0 : metrics.horizontalAdvance(shortcut) + 24;
  // The label gets what the other parts leave: in the row of 202 above, 192 - 10 - 18 - 64 = 100.
  // A row too narrow gives zero rather than a negative width.
  const QRectF labelRect(left + kCheckSlot, rect.top(), std::max(0.0, right - left - kCheckSlot - shortcutWidth),
                         rect.height());
  painter->setPen(textColor);
  painter->drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine | Qt::TextHideMnemonic,
                    elided(metrics, label, labelRect.width(), widget));
  if (!shortcut.isEmpty()) {
    painter->setPen(colors[Role::textSecondary]);
    // This box includes the gap of 24; right alignment leaves it between label and shortcut.
    painter->drawText(QRectF(labelRect.right(), rect.top(), shortcutWidth, rect.height()),
                      Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, shortcut);
  }
  if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
    paintGlyph(*painter, Glyph::chevronRight, QPointF(rect.right() - kSideInset - 9, rect.center().y() - 4.5), 9,
               colors[Role::textSecondary]);
  }
  painter->restore();
}

QIcon KitStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const {
  if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton) {
    // The engine must get the base style: asking this one would return another deferred icon, and
    // so on without end. The QIcon owns the engine.
    return QIcon(new DeferredStockIcon(baseStyle(), which, option, widget));
  }
  return QProxyStyle::standardIcon(which, option, widget);
}

// The last argument is the text colour's share of the mix, so the thumb stands out more when
// active in light and dark themes alike.
QColor scrollThumbColor(const Palette& colors, bool active) {
  return blend(colors[Role::background], colors[Role::text], active ? 0.45 : 0.28);
}

KitStyle* menuStyle() {
  // Setting a style on a widget does not pass ownership, so the instance has to outlive the
  // widgets that use it.
  static KitStyle* const style = new KitStyle();
  return style;
}

}  // namespace mosaro::kit
