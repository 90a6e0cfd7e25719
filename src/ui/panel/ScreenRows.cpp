/*
 * Shows a screen as a column: a miniature of its preset, a caption and the preset's name, or a
 * line of text when there is no preset. ScreenRow::showPreset fills and shows the parts for either
 * case; the caption has a setContent of its own. In Miniature the presence of a tap callback
 * decides cursor, focus policy and accessible role, and mouse, keyboard and accessibility all end
 * in that one callback.
 */
#include "ui/panel/ScreenRows.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "model/Layout.h"
#include "strings/CurrentTexts.h"
#include "ui/kit/GlyphIcon.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Painting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/TextFit.h"
#include "ui/kit/TextLabel.h"
#include "ui/kit/ToggleSwitch.h"
#include "ui/kit/Typography.h"
#include "ui/panel/PresetRows.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui {

using kit::Palette;
using kit::Role;

Miniature::Miniature(kit::KitData* data, QWidget* parent) : kit::PresetDrawing(data, Layout("", nullptr), 80, false, parent) {
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  kit::installKitAccessibility();
}

kit::AccessibleFacts Miniature::accessibleFacts() const {
  kit::AccessibleFacts facts;
  facts.role = onTap_ ? QAccessible::Button : QAccessible::Graphic;
  facts.name = label_;
  facts.pressable = static_cast<bool>(onTap_);
  facts.childless = true;
  return facts;
}

void Miniature::accessiblePress() {
  if (onTap_) {
    // The copy keeps the function alive while it runs, since it may call setOnTap or lead to the
    // miniature's deletion. The mouse and key handlers do the same and touch no member after the
    // call.
    const auto callback = onTap_;
    callback();
  }
}

void Miniature::setAspect(double aspect) {
  // The aspect is height over width. Zero, negative, infinite and NaN values fall back to 875 /
  // 1440, about 0.61; a NaN let through would differ from aspect_ in every comparison and spoil
  // the rounding in heightForWidth.
  if (!std::isfinite(aspect) || aspect <= 0) aspect = 875.0 / 1440.0;
  if (aspect == aspect_) return;
  aspect_ = aspect;
  updateGeometry();
}

void Miniature::setOnTap(std::function<void()> onTap) {
  const bool had = static_cast<bool>(onTap_);
  onTap_ = std::move(onTap);
  // The new callback is already stored; cursor and focus policy need a change only when
  // tappability does.
  if (had == static_cast<bool>(onTap_)) return;
  if (onTap_) {
    setCursor(Qt::PointingHandCursor);
    // The editor is opened from here by click or by keyboard alike.
    setFocusPolicy(Qt::StrongFocus);
  } else {
    unsetCursor();
    setFocusPolicy(Qt::NoFocus);
    // Setting NoFocus does not take away focus the widget already has.
    if (hasFocus()) clearFocus();
  }
}

int Miniature::heightForWidth(int width) const {
  // At width 308 an aspect of 0.5625 gives 173, while an upright screen of 1.6 would give 493 and
  // is held to 200.
  return static_cast<int>(std::round(std::clamp(width * aspect_, 80.0, 200.0)));
}

QSize Miniature::sizeHint() const { return {308, heightForWidth(308)}; }

void Miniature::resizeEvent(QResizeEvent* event) {
  setDrawingHeight(height());
  kit::PresetDrawing::resizeEvent(event);
}

void Miniature::mousePressEvent(QMouseEvent* event) {
  if (!onTap_ || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  pressed_ = true;
  // A click on a miniature that already has the focus brings no focusInEvent, so the keyboard mark
  // is cleared here.
  keyboardFocus_ = false;
  event->accept();
}

void Miniature::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_ || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  pressed_ = false;
  event->accept();
  // A release outside cancels the tap. onTap_ is tested again because setOnTap may have removed it
  // since the press.
  if (rect().contains(event->position().toPoint()) && onTap_) {
    const auto callback = onTap_;
    callback();
  }
}

void Miniature::keyPressEvent(QKeyEvent* event) {
  if (kit::pressesFocusedControl(*event) && onTap_) {
    event->accept();
    // A held key runs the callback once; its repeats are accepted so that they go no further.
    if (event->isAutoRepeat()) return;
    const auto callback = onTap_;
    callback();
    return;
  }
  kit::PresetDrawing::keyPressEvent(event);
}

void Miniature::focusInEvent(QFocusEvent* event) {
  // The ring belongs to focus the keyboard moved; it stays while the focus comes back from a menu or window.
  const Qt::FocusReason reason = event->reason();
  if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
    keyboardFocus_ = true;
  } else if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
    keyboardFocus_ = false;
  }
  update();
  kit::PresetDrawing::focusInEvent(event);
}

void Miniature::focusOutEvent(QFocusEvent* event) {
  const Qt::FocusReason reason = event->reason();
  // The mark survives a menu or a window switch, so focusInEvent still finds it when the focus
  // returns.
  if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) keyboardFocus_ = false;
  update();
  kit::PresetDrawing::focusOutEvent(event);
}

void Miniature::paintEvent(QPaintEvent* event) {
  kit::PresetDrawing::paintEvent(event);
  if (!showsFocusRing()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  kit::paintFocusRing(painter, rect(), 8);
}

namespace {

QFont detailFont() { return kit::kitFont(12); }

}  // namespace

DetailButton::DetailButton(QWidget* parent) : kit::Pressable(parent) {}

void DetailButton::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  setAccessibleLabel(text);
  updateGeometry();
  update();
}

QSize DetailButton::sizeHint() const {
  const QFontMetricsF metrics(detailFont());
  const double chevron = tappable() ? 4 + kit::glyphWidth(kit::Glyph::chevronDown, 8) : 0;
  // Rounds up and adds 2 points, enough for the extra point paintContent gives its text box, plus
  // ring room on both sides. The chevron term must match the one in paintContent, or the text and
  // chevron no longer fit the hinted width.
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_) + chevron)) + 2 + 2 * kFocusRingRoom, 22};
}

void DetailButton::paintContent(QPainter& painter, bool hovered, bool) {
  const Palette& colors = Palette::current();
  const QColor color = hovered ? colors[Role::text] : colors[Role::textSecondary];
  painter.setFont(detailFont());
  painter.setPen(color);
  const QFontMetricsF metrics(detailFont());
  const double textWidth = metrics.horizontalAdvance(text_);
  const double chevron = tappable() ? 4 + kit::glyphWidth(kit::Glyph::chevronDown, 8) : 0;
  const double left = kFocusRingRoom;
  kit::fitsRoom(text_, textWidth + chevron, width() - 2 * left, this);
  painter.drawText(QRectF(left, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
  if (tappable()) {
    kit::paintGlyph(painter, kit::Glyph::chevronDown, QPointF(left + textWidth + 4, (height() - 8) / 2.0), 8, color);
  }
}

ScreenCaption::ScreenCaption(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  glyph_ = new kit::GlyphIcon(kit::Glyph::monitor, 16, this);
  glyph_->setColorRole(Role::textSecondary);
  row->addWidget(glyph_, 0, Qt::AlignVCenter);
  name_ = new kit::TextLabel({}, {13, kit::Weight::medium}, Role::text, this);
  name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(name_, 1, Qt::AlignVCenter);
  detail_ = new DetailButton(this);
  row->addWidget(detail_, 0, Qt::AlignVCenter);
  switch_ = new kit::ToggleSwitch(false, {}, this);
  row->addWidget(switch_, 0, Qt::AlignVCenter);
  switch_->hide();
  setMinimumHeight(22);
}

void ScreenCaption::setContent(kit::Glyph glyph, const QString& name, const QString& detail, kit::Pressable::Tap onDetail,
                           std::optional<Switch> toggle) {
  glyph_->setGlyph(glyph);
  name_->setText(name);
  detail_->setText(detail);
  // An empty detail drops the callback as well as hiding the button.
  detail_->setOnTap(detail.isEmpty() ? nullptr : std::move(onDetail));
  detail_->setVisible(!detail.isEmpty());
  // Without a toggle the switch is only hidden and keeps its last value and callback.
  if (toggle) {
    switch_->setValue(toggle->value);
    switch_->setAccessibleLabel(toggle->label);
    switch_->setOnChanged(std::move(toggle->onChanged));
  }
  switch_->setVisible(toggle.has_value());
}

ScreenRow::ScreenRow(kit::KitData* data, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  miniature_ = new Miniature(data, this);
  column->addWidget(miniature_);
  // The gap is a widget, not layout spacing, so that it can be hidden with the miniature; a hidden
  // widget takes no room in the column.
  gap_ = new QWidget(this);
  gap_->setFixedHeight(8);
  column->addWidget(gap_);
  caption_ = new ScreenCaption(this);
  column->addWidget(caption_);
  presetName_ = new PresetName(true, this);
  presetName_->setContentsMargins(0, 2, 0, 0);
  column->addWidget(presetName_);
  noPreset_ = new kit::TextLabel({}, {12}, Role::textSecondary, this);
  column->addWidget(noPreset_);
}

void ScreenRow::showPreset(const Layout* preset, double aspect, DraftMark draft, std::function<void()> onOpen,
                           kit::Pressable::Tap onKeep, kit::Pressable::Tap onRevert) {
  // With no preset the three callbacks are dropped, and the hidden miniature and name keep their
  // last content until the next preset replaces it.
  if (preset) {
    miniature_->setLayout(*preset);
    miniature_->setAspect(aspect);
    miniature_->setOnTap(std::move(onOpen));
    miniature_->setAccessibleLabel(q(preset->name));
    presetName_->setContent(q(preset->name), draft, std::move(onKeep), std::move(onRevert));
  } else {
    noPreset_->setText(q(texts().noPreset()));
  }
  miniature_->setVisible(preset != nullptr);
  gap_->setVisible(preset != nullptr);
  presetName_->setVisible(preset != nullptr);
  noPreset_->setVisible(preset == nullptr);
}

}  // namespace mosaro::ui
