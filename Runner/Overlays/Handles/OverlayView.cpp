#include "Overlays/Handles/OverlayView.h"

#include <QEnterEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "Overlays/Handles/DesktopOverlayPanels.h"
#include "Overlays/Handles/OverlayPanel.h"
#include "Overlays/PanelPalette.h"
#include "platform/Platform.h"
#include "platform/layers/Transaction.h"

namespace mosaro::host {
namespace {

PointerEvent eventOf(const QMouseEvent& e, int clicks) {
  const QPointF at = e.globalPosition();
  return {clicks, (e.modifiers() & Qt::AltModifier) != 0, platform::Point{at.x(), at.y()}};
}

QImage iconFor(platform::Platform& platform, const std::string& bundle) {
  platform::Workspace& workspace = platform.workspace();
  if (const auto path = workspace.urlForApplication(bundle)) {
    if (const auto png = workspace.iconPNG(*path, 52); png && !png->empty()) {
      QImage image;
      if (image.loadFromData(png->data(), static_cast<int>(png->size()), "PNG")) return image;
    }
  }
  return {};
}

// The application's name as the user knows it: a running copy's, else the installed bundle's.
std::optional<std::string> nameOf(platform::Platform& platform, const std::string& bundle) {
  platform::Workspace& workspace = platform.workspace();
  for (const platform::RunningApplication& app : workspace.runningApplications())
    if (app.bundleIdentifier == bundle && app.localizedName && !app.localizedName->empty()) return app.localizedName;
  if (const auto path = workspace.urlForApplication(bundle))
    if (const auto found = workspace.applicationBundle(*path); found && !found->displayName.empty())
      return found->displayName;
  return std::nullopt;
}

// The first letter (a whole grapheme) of a name, upper case; "?" for none.
QString initialOf(const std::string& name) {
  const QString text = QString::fromStdString(name).trimmed();
  if (text.isEmpty()) return QStringLiteral("?");
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  const qsizetype end = finder.toNextBoundary();
  return text.left(end > 0 ? end : 1).toUpper();
}

}  // namespace

OverlayView::OverlayView(OverlayKind kind, QWidget* parent) : layers::LayerCanvas(parent), kind_(kind) {
  setAttribute(Qt::WA_Hover);
  setMouseTracking(false);
  if (kind_.isStack()) return;
  mark_ = layers::Layer::make();
  mark_->setOpacity(0);
  mark_->setShadowColor(Qt::black);
  mark_->setShadowRadius(3);
  mark_->setShadowOffset(QPointF(0, 0));
  root().addSublayer(mark_);
  if (kind_.isKnob()) {
    dot_ = layers::Layer::make();
    mark_->addSublayer(dot_);
  }
}

bool OverlayView::across() const { return acrossOverride ? *acrossOverride : (kind_.isStack() && kind_.flag); }

void OverlayView::setApps(std::vector<StackApp> apps) {
  // Pictures of applications shown before are kept: a stack sent again reads no icon files.
  std::map<std::string, std::pair<QImage, QString>> known;
  for (std::size_t i = 0; i < apps_.size() && i < icons_.size() && i < initials_.size(); ++i)
    known.emplace(apps_[i].bundle, std::make_pair(icons_[i], initials_[i]));
  apps_ = std::move(apps);
  icons_.clear();
  initials_.clear();
  for (const StackApp& app : apps_) {
    if (const auto it = known.find(app.bundle); it != known.end()) {
      icons_.push_back(it->second.first);
      initials_.push_back(it->second.second);
      continue;
    }
    QImage icon = panel ? iconFor(panel->platform(), app.bundle) : QImage();
    QString initial;
    if (icon.isNull()) {
      // A known application shows its initial; one nobody knows, the theme's generic picture where there
      // is one: a stack never shows an empty place.
      const auto name = panel ? nameOf(panel->platform(), app.bundle) : std::nullopt;
      if (!name) {
        const QIcon generic = QIcon::fromTheme(QStringLiteral("application-x-executable"));
        if (!generic.isNull()) icon = generic.pixmap(52, 52).toImage();
      }
      if (icon.isNull()) {
        const std::size_t dot = app.bundle.find_last_of('.');
        initial = initialOf(name.value_or(dot == std::string::npos ? app.bundle : app.bundle.substr(dot + 1)));
      }
    }
    icons_.push_back(std::move(icon));
    initials_.push_back(std::move(initial));
  }
  update();
}

double OverlayView::pixelsPerUnit() const { return panel ? panel->pixelsPerUnit() : 1; }

// --- The mark

void OverlayView::shapeMark() {
  if (!mark_) return;
  const QColor accent = PanelPalette::accent().current();
  layers::TransactionScope scope;
  const double w = width(), h = height();
  if (kind_.isDivider()) {
    const bool vertical = kind_.flag;
    const double longSide = vertical ? h : w, shortSide = vertical ? w : h;
    const double thickness = std::min(shortSide - 1, 6.0), length = std::min(longSide / 2, 44.0);
    mark_->setBounds(vertical ? QRectF(0, 0, thickness, length) : QRectF(0, 0, length, thickness));
    mark_->setCornerRadius(thickness / 2);
    mark_->setShadowOpacity(shortSide >= thickness + 6 ? 0.28 : 0);
  } else {
    mark_->setBounds(QRectF(0, 0, 14, 14));
    mark_->setCornerRadius(7);
    mark_->setShadowOpacity(0.3);
    dot_->setFrame(QRectF(4, 4, 6, 6));
    dot_->setCornerRadius(3);
    dot_->setBackgroundColor(accent);
    dot_->setHidden(pressed_);
  }
  mark_->setPosition(QPointF(w / 2, h / 2));
  mark_->setBackgroundColor(pressed_ ? accent : QColor(Qt::white));
  if (kind_.isKnob() && pressed_) {
    mark_->setBorderColor(withAlpha(Qt::white, 0.9));
    mark_->setBorderWidth(1.5);
  } else {
    mark_->setBorderColor(withAlpha(Qt::black, 0.16));
    mark_->setBorderWidth(pressed_ ? 0 : 0.5);
  }
  const QRectF bounds = mark_->model().bounds;
  mark_->setShadowPath(layers::Path::roundedRect(bounds, mark_->model().cornerRadius));
}

void OverlayView::showMark() {
  if (!mark_) {
    update();
    return;
  }
  shapeMark();
  const bool shown = hovered_ || pressed_;
  const double opacity = shown ? 1 : 0, scale = shown ? 1 : 0.8;
  if (mark_->model().opacity == opacity) return;
  const layers::LayerProperties now = mark_->presentation();
  const double duration = shown ? 0.15 : 0.22;
  const auto timing = shown ? layers::TimingFunction::easeOut() : layers::TimingFunction::easeIn();
  layers::TransactionScope scope;
  mark_->addAnimation(layers::Animation::basic("opacity", now.opacity, opacity, duration, timing), "opacity");
  mark_->addAnimation(layers::Animation::basic("transform", now.transform, layers::Transform3D::scale(scale, scale, 1),
                                               duration, timing),
                      "transform");
  mark_->setOpacity(opacity);
  mark_->setTransform(layers::Transform3D::scale(scale, scale, 1));
}

void OverlayView::resizeEvent(QResizeEvent* event) {
  layers::LayerCanvas::resizeEvent(event);
  shapeMark();
}

// --- Cursors: set on this view only, never on the whole application.

void OverlayView::setPushed(Qt::CursorShape shape) {
  cursor_ = shape;
  setCursor(shape);
}

void OverlayView::popCursor() {
  cursor_.reset();
  unsetCursor();
}

void OverlayView::forgetHover() {
  if (!hovered_ || pressed_ || movingSwitcher_) return;
  hovered_ = false;
  popCursor();
  showMark();
}

// --- Pointer rules

Qt::CursorShape OverlayView::hoverCursor() const {
  return kind_.isStack() || kind_.isKnob() ? Qt::OpenHandCursor : kind_.flag ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

void OverlayView::pointerEntered() {
  if (hovered_) return;
  hovered_ = true;
  setPushed(hoverCursor());
  showMark();
  if (!kind_.isStack() && panel)
    if (DesktopOverlayPanels* owner = panel->owner()) owner->hovered(*panel);
}

void OverlayView::pointerLeft() {
  if (!hovered_) return;
  hovered_ = false;
  if (!pressed_) popCursor();
  showMark();
}

void OverlayView::pointerPressed(QPointF globalPoint, const PointerEvent& event) {
  if (kind_.isStack()) {
    downAt_ = globalPoint;
    movingSwitcher_ = false;
    return;
  }
  pressed_ = true;
  setCursor(Qt::ClosedHandCursor);
  showMark();
  if (panel)
    if (DesktopOverlayPanels* owner = panel->owner()) owner->began(*panel, event);
}

void OverlayView::pointerDragged(QPointF globalPoint, const PointerEvent& event) {
  if (kind_.isStack() && downAt_) {
    if (!movingSwitcher_ && std::hypot(globalPoint.x() - downAt_->x(), globalPoint.y() - downAt_->y()) > kDragSlop) {
      movingSwitcher_ = true;
      setCursor(Qt::ClosedHandCursor);
      if (panel)
        if (DesktopOverlayPanels* owner = panel->owner()) owner->began(*panel, event);
    }
    if (!movingSwitcher_) return;
  } else if (!pressed_) {
    return;
  }
  setCursor(Qt::ClosedHandCursor);
  if (panel) panel->dragged(event);
}

void OverlayView::pointerReleased(QPointF point, const PointerEvent& event) {
  if (kind_.isStack() && downAt_) {
    downAt_.reset();
    if (movingSwitcher_) {
      movingSwitcher_ = false;
      setCursor(Qt::ArrowCursor);
      if (panel)
        if (DesktopOverlayPanels* owner = panel->owner()) owner->ended(*panel, event);
    } else {
      pick(point);
    }
    return;
  }
  if (!pressed_) return;
  pressed_ = false;
  // The owner may close this panel here; it goes later, so the rest of this still runs on a live view.
  if (panel)
    if (DesktopOverlayPanels* owner = panel->owner()) owner->ended(*panel, event);
  // A leave heard while the button was down (a window manager taking the press for a moment sends one)
  // says nothing of where the pointer is now. Released over the handle, the hover stays: without a
  // compositor a handle not hovered is shaped away, and a second click at once would go to the window
  // below.
  if (!hovered_ && rect().contains(point.toPoint())) {
    hovered_ = true;
    setPushed(hoverCursor());
    if (panel) panel->reshape();
  }
  if (!hovered_) popCursor();
  showMark();
}

void OverlayView::abandonGesture() {
  const bool was = pressed_ || movingSwitcher_ || downAt_;
  pressed_ = movingSwitcher_ = false;
  downAt_.reset();
  if (!was) return;
  if (panel) panel->pressEnded();
  if (hovered_)
    setPushed(cursor_.value_or(Qt::OpenHandCursor));
  else
    popCursor();
  showMark();
}

void OverlayView::pick(QPointF point) {
  const double c = (across() ? point.x() : point.y()) * pixelsPerUnit();
  const double index = std::trunc((c - kInset + 3) / kStride);
  if (index < 0 || index >= static_cast<double>(apps_.size()) || !panel) return;
  if (DesktopOverlayPanels* owner = panel->owner()) owner->picked(*panel, apps_[static_cast<std::size_t>(index)].bundle);
}

void OverlayView::enterEvent(QEnterEvent*) { pointerEntered(); }
void OverlayView::leaveEvent(QEvent*) { pointerLeft(); }

void OverlayView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  clicks_ = 1;
  pointerPressed(event->globalPosition(), eventOf(*event, clicks_));
}

void OverlayView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  clicks_ = 2;
  pointerPressed(event->globalPosition(), eventOf(*event, clicks_));
}

void OverlayView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  pointerDragged(event->globalPosition(), eventOf(*event, clicks_));
}

void OverlayView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pointerReleased(event->position(), eventOf(*event, clicks_));
  if (panel) panel->pressEnded();
}

// --- Stack drawing

void OverlayView::paintEvent(QPaintEvent* event) {
  if (!kind_.isStack() && panel && !panel->compositing()) {
    // Without a compositor the hovered strip is opaque, and the page colour under the white mark would
    // hide it: the dark of a screen's bezel, like the gap between windows it stands over, shows it plainly.
    QPainter(this).fillRect(rect(), PanelPalette::bezel().current());
  }
  layers::LayerCanvas::paintEvent(event);
  if (!kind_.isStack()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  drawStack(painter);
}

void OverlayView::drawStack(QPainter& painter) {
  // The library sized the strip in the screen's pixels: drawn in them, it shows whole at any scale of Qt's.
  const double ratio = pixelsPerUnit();
  painter.scale(1 / ratio, 1 / ratio);
  const double w = width() * ratio, h = height() * ratio;
  // The wrapper: a solid rounded card instead of the system's blurred material.
  QPainterPath card;
  card.addRoundedRect(QRectF(0, 0, w, h), 18, 18);
  painter.fillPath(card, PanelPalette::card().current());
  if (hovered_) {
    QPainterPath fill;
    const double r = std::min(w, h) / 2;
    fill.addRoundedRect(QRectF(0, 0, w, h), r, r);
    painter.fillPath(fill, withAlpha(systemLabel().current(), 0.06));
  }
  const bool along = across();
  const QColor accent = PanelPalette::accent().current();
  for (std::size_t i = 0; i < apps_.size(); ++i) {
    const double step = static_cast<double>(i) * kStride + kInset;
    const QRectF icon = along ? QRectF(step, (h - kIcon) / 2, kIcon, kIcon) : QRectF((w - kIcon) / 2, step, kIcon, kIcon);
    const bool front = apps_[i].front;
    painter.setOpacity(front ? 1 : 0.6);
    if (i < icons_.size() && !icons_[i].isNull()) {
      painter.drawImage(icon, icons_[i]);
    } else if (i < initials_.size() && !initials_[i].isEmpty()) {
      QPainterPath box;
      box.addRoundedRect(icon, kIcon / 4, kIcon / 4);
      painter.fillPath(box, PanelPalette::accentSoft().current());
      QFont font = painter.font();
      font.setPixelSize(static_cast<int>(kIcon / 2));
      font.setBold(true);
      painter.setFont(font);
      painter.setPen(PanelPalette::accentSoftText().current());
      painter.drawText(icon, Qt::AlignCenter, initials_[i]);
    }
    painter.setOpacity(1);
    if (front) {
      QPainterPath bar;
      const QRectF r = along ? QRectF(icon.center().x() - 6, h - 4.5, 12, 3) : QRectF(1.5, icon.center().y() - 6, 3, 12);
      bar.addRoundedRect(r, 1.5, 1.5);
      painter.fillPath(bar, accent);
    }
    if (apps_[i].count >= 2) {
      QFont font = painter.font();
      font.setPixelSize(9);
      font.setBold(true);
      const QString text = QString::number(apps_[i].count);
      const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
      // A count of two digits or more is wider than the strip leaves beside the icon: the badge moves in
      // rather than losing its last digits at the panel's edge, and keeps a point clear of it.
      const double badgeWidth = std::max(textWidth + 6, 12.0);
      const QRectF badge(std::max(0.0, std::min(icon.right() - 9, w - 1 - badgeWidth)), icon.top() - 2, badgeWidth, 12);
      QPainterPath pill;
      pill.addRoundedRect(badge, 6, 6);
      painter.fillPath(pill, systemRed().current());
      painter.setFont(font);
      painter.setPen(Qt::white);
      painter.drawText(badge, Qt::AlignCenter, text);
    }
  }
}

}  // namespace mosaro::host
