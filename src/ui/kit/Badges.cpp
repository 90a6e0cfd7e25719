/*
 * Paints three small widgets: a text pill, a row of key caps and a dashed placeholder box. The
 * pill and the key caps measure their text in sizeHint() and draw it in paintEvent() with the same
 * font and padding constants, so a change to one side must be made in the other. Their setters
 * ignore equal values, and ask for a new layout only when the change affects the size. The box
 * draws just its outline and leaves its child to a slot in its layout.
 */
#include "ui/kit/Badges.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "ui/kit/Painting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/SvgPath.h"
#include "ui/kit/TextFit.h"
#include "ui/kit/TextLabel.h"
#include "ui/kit/Typography.h"
#include "ui/kit/WidgetSlot.h"

namespace mosaro::kit {
namespace {

// Padding in points on each side, so it counts twice in a size: a text 30 wide makes a pill 44
// wide.
constexpr double kPillAcross = 7;
constexpr double kPillAlong = 2;
constexpr double kCapAcross = 6;
constexpr double kCapAlong = 2;
constexpr double kCapGap = 4;

// Rounded up to a whole number, so the casts to int in the size hints cut nothing off.
double textBoxHeight(const QFontMetricsF& metrics) { return std::ceil(metrics.height()); }

void drawCentredText(QPainter& painter, const QRectF& box, const QString& text, const QFontMetricsF& metrics) {
  const double x = box.left() + (box.width() - metrics.horizontalAdvance(text)) / 2;
  // In a box 20 high at top 0, with ascent 10 and descent 3, the baseline is (20 - 13) / 2 + 10 =
  // 13.5.
  const double baseline = box.top() + (box.height() - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
  painter.drawText(QPointF(x, baseline), text);
}

}  // namespace

Pill::Pill(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  installKitAccessibility();
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Pill::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  updateGeometry();
  update();
}

QSize Pill::sizeHint() const {
  const QFontMetricsF metrics(kitFont(11, Weight::semibold));
  // Rounding up leaves the text at least its full width once the padding is taken off again: 30.2
  // + 14 becomes 45, which leaves 31.
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_) + 2 * kPillAcross)),
          static_cast<int>(textBoxHeight(metrics) + 2 * kPillAlong)};
}

AccessibleFacts Pill::accessibleFacts() const {
  AccessibleFacts facts;
  facts.role = QAccessible::StaticText;
  facts.name = text_;
  return facts;
}

void Pill::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const Palette& colors = Palette::current();
  paintRoundedBox(painter, QRectF(rect()), 9, colors[Role::accentSoft]);
  const QFont font = kitFont(11, Weight::semibold);
  painter.setFont(font);
  painter.setPen(colors[Role::accentText]);
  const QFontMetricsF metrics(font);
  // Only the sides are inset, because the text is centred over the full height. The width matters
  // when a layout gives the pill less than its hint.
  const QRectF inner = QRectF(rect()).adjusted(kPillAcross, 0, -kPillAcross, 0);
  drawCentredText(painter, inner, elided(metrics, text_, inner.width(), this), metrics);
}

Shortcut::Shortcut(const QStringList& caps, QWidget* parent) : QWidget(parent), caps_(caps) {
  installKitAccessibility();
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Shortcut::setCaps(const QStringList& caps) {
  if (caps == caps_) return;
  caps_ = caps;
  updateGeometry();
  update();
}

QSize Shortcut::sizeHint() const {
  const QFontMetricsF metrics(kitFont(11));
  double width = 0;
  for (const QString& cap : caps_) width += metrics.horizontalAdvance(cap) + 2 * kCapAcross;
  // Gaps lie between caps only, so three caps add two gaps, 8 points. Without the test an empty
  // row would come out 4 points narrower than nothing.
  if (caps_.size() > 1) width += kCapGap * static_cast<double>(caps_.size() - 1);
  return {static_cast<int>(std::ceil(width)), static_cast<int>(textBoxHeight(metrics) + 2 * kCapAlong)};
}

void Shortcut::setNote(const QString& note) {
  if (note == note_) return;
  note_ = note;
  // The note changes colours but no measurements, so a repaint is enough and the layout is left
  // alone.
  update();
}

AccessibleFacts Shortcut::accessibleFacts() const {
  AccessibleFacts facts;
  facts.role = QAccessible::StaticText;
  facts.name = caps_.join(QLatin1Char(' '));
  facts.description = note_;
  facts.childless = true;
  return facts;
}

void Shortcut::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const Palette& colors = Palette::current();
  const QFont font = kitFont(11);
  const QFontMetricsF metrics(font);
  painter.setFont(font);
  const double h = textBoxHeight(metrics) + 2 * kCapAlong;
  // A taller widget centres the row vertically, while the caps start at the left edge.
  const double top = (height() - h) / 2;
  double x = 0;
  for (const QString& cap : caps_) {
    const double w = metrics.horizontalAdvance(cap) + 2 * kCapAcross;
    const QRectF box(x, top, w, h);
    paintRoundedBox(painter, box, 5, colors[Role::keyCap], note_.isEmpty() ? colors[Role::keyCapBorder] : colors[Role::danger], 1);
    painter.setPen(note_.isEmpty() ? colors[Role::text] : colors[Role::danger]);
    drawCentredText(painter, box, cap, metrics);
    // Must advance by the same cap width and gap that sizeHint() adds up, or the last caps would
    // run past the widget's edge.
    x += w + kCapGap;
  }
}

DashedBox::DashedBox(double radius, QWidget* child, QWidget* parent) : QWidget(parent), radius_(radius) {
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(8, 8, 8, 8);
  // The slot has to exist before setChild(), which only forwards to it.
  child_ = std::make_unique<WidgetSlot>(box, QMargins(), Qt::AlignCenter, 1);
  setChild(child);
}

// Defined here because the header only declares WidgetSlot, and the unique_ptr needs the complete
// type to delete it.
DashedBox::~DashedBox() = default;

void DashedBox::setRadius(double radius) {
  if (radius == radius_) return;
  radius_ = radius;
  update();
}

void DashedBox::setChild(QWidget* child) { child_->set(child); }

void DashedBox::setText(const QString& text) {
  // A text label already in the box is reused and keeps its own style, even one passed in through
  // setChild(). With another kind of child, or none, the cast gives null and a new label takes the
  // place.
  if (auto* label = dynamic_cast<TextLabel*>(child_->get())) {
    label->setText(text);
    return;
  }
  auto* label = new TextLabel(text, {13}, Role::textSecondary);
  label->setAlignment(Qt::AlignCenter);
  label->setMaxLines(0);
  setChild(label);
}

void DashedBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath outline;
  // The inset is half of the 1.5 point pen, so the whole stroke lies inside the widget and its
  // outer half is not clipped.
  outline.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), radius_, radius_);
  painter.setPen(QPen(Palette::current()[Role::textTertiary], 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  painter.setBrush(Qt::NoBrush);
  // The path is already cut into dashes, hence the solid pen above. Its flat caps matter: square
  // or round ones would lengthen each dash and eat into the gaps.
  painter.drawPath(dashedPath(outline, 4, 3, 0.05));
}

}  // namespace mosaro::kit
