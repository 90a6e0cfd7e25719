/*
 * Shows one preset as zone cards on a scaled picture of its screen and turns pointer input into
 * zone selection, adding applications and dragging seams. place() is the hub: it recomputes the
 * area, scale and origin, then matches the cards to the preset's zones by id. Pointer events reach
 * press(), move() and release() from the canvas itself or, when a card lies under the pointer,
 * through eventFilter(), and a true result keeps the event from the card. A layout coordinate
 * times the scale plus the origin gives a canvas position. The overlay keeps no state but reads
 * the canvas's as it paints, so a change to the hover or drag must be followed by its update().
 */
#include "ui/editor/LayoutCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "controller/MosaroController.h"
#include "model/LayoutSolver.h"
#include "model/SeamDragSession.h"
#include "model/ZoneNode.h"
#include "strings/CurrentTexts.h"
#include "ui/kit/Animation.h"
#include "ui/kit/AppIcon.h"
#include "ui/kit/Glyph.h"
#include "ui/kit/KitData.h"
#include "ui/kit/Painting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PresetDrawing.h"
#include "ui/kit/TextFit.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Typography.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui {
namespace {

using kit::Palette;
using kit::Role;

// Mixes each channel, alpha included, in a straight line: t = 0 gives from, t = 1 gives to, and a
// channel going from 0.2 to 0.6 stands at 0.3 when t is 0.25.
QColor blend(const QColor& from, const QColor& to, double t) {
  const auto mix = [t](double a, double b) { return a + (b - a) * t; };
  return QColor::fromRgbF(static_cast<float>(mix(from.redF(), to.redF())), static_cast<float>(mix(from.greenF(), to.greenF())),
                          static_cast<float>(mix(from.blueF(), to.blueF())), static_cast<float>(mix(from.alphaF(), to.alphaF())));
}

// Only the first application decides the tint, so adding or removing later ones leaves the card's
// colour alone, while reordering can change it.
QColor zoneFill(const std::vector<std::string>& apps) {
  if (apps.empty()) return Palette::current()[Role::sunken];
  return kit::appTint(apps.front(), kit::Theme::dark());
}

}  // namespace

// --- zone card ---

ZoneCard::ZoneCard(kit::KitData* data, QWidget* parent)
    : kit::Pressable(parent),
      data_(data),
      selection_(std::make_unique<kit::Tween>(this, 120, 0)),
      fillChange_(std::make_unique<kit::Tween>(this, 120, 1)) {
  // Without tracking, Qt sends moves only while a button is down, and the canvas could not find
  // grips under a pointer hovering over a card.
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
}

ZoneCard::~ZoneCard() = default;

// Runs on every place(), so also on each step of a seam drag. It therefore compares before it
// repaints or starts a tween. The size is in layout units, not the card's own width and height.
void ZoneCard::setContent(const ZoneNode& zone, QSizeF size, bool selected, Tap onTap, Tap onDoubleTap) {
  // One entry per application, in the same order: appPlaces() and paintContent() index filters_
  // with the index of apps_.
  std::vector<QString> filters;
  for (const std::string& bundle : zone.apps) filters.push_back(q(zone.titleFor(bundle)));
  const QColor fill = zoneFill(zone.apps);
  if (fill != fill_) {
    // A change in the middle of a running fade starts from the colour on show, not from the old
    // target, so the fill does not jump. The very first fill has no valid predecessor and appears
    // without a fade.
    fillFrom_ = fill_.isValid() ? blend(fillFrom_, fill_, fillChange_->value()) : fill;
    fill_ = fill;
    fillChange_->finish();
    if (fillFrom_ != fill_) {
      fillChange_ = std::make_unique<kit::Tween>(this, 120, 0);
      fillChange_->setTarget(1);
    }
  }
  // Must stand before the assignments below, which overwrite the old values it compares with.
  if (zone.apps != apps_ || filters != filters_ || size != size_ || selected != selected_) update();
  apps_ = zone.apps;
  filters_ = std::move(filters);
  size_ = size;
  selected_ = selected;
  selection_->setTarget(selected ? 1 : 0);
  QStringList names;
  for (const std::string& bundle : apps_) names << q(data_->appName(bundle));
  setAccessibleLabel(names.isEmpty() ? q(texts().addAppHint()) : names.join(QStringLiteral(", ")));
  setOnTap(std::move(onTap));
  onDoubleTap_ = std::move(onDoubleTap);
}

// The selection's accent border runs along the edge where the ring would be, and hides it: on a selected
// card the ring goes inside the border, on the card's own fill.
double ZoneCard::focusInset() const { return selection_->value() > 0 ? 4 : 0; }

// Both limits are strict: a card 90 wide or 60 high is still small and shows icons alone, without
// names, hint or size.
bool ZoneCard::roomy() const { return width() > 90 && height() > 60; }

QString ZoneCard::sizeText() const {
  return QStringLiteral("%1 × %2").arg(std::lround(size_.width())).arg(std::lround(size_.height()));
}

// The rectangle the size text takes up, for collision tests. Its margins of 8 and 6 must match
// those paintContent() draws the text with.
QRectF ZoneCard::sizeBox() const {
  const QFontMetricsF metrics(kit::kitFont(11));
  const double w = metrics.horizontalAdvance(sizeText()), h = metrics.height();
  return QRectF(width() - 8 - w, height() - 6 - h, w, h);
}

// All lines or none: if a single line would touch the size text in the corner, the hint is dropped
// and the plus stands alone. The vertical arithmetic repeats that of paintContent(), and the two
// must change together or the test looks at the wrong place.
QStringList ZoneCard::hintLines() const {
  if (!roomy() || !apps_.empty()) return {};
  const QRectF inner = QRectF(rect()).adjusted(6, 6, -6, -6);
  const QFontMetricsF metrics(kit::kitFont(11));
  QStringList lines = kit::wrappedLines(metrics, q(texts().addAppHint()), inner.width());
  if (lines.isEmpty()) return lines;
  const double textHeight = 6 + metrics.height() * static_cast<double>(lines.size());
  double y = inner.center().y() - (kPlusSize + textHeight) / 2 + kPlusSize + 6;
  const QRectF size = sizeBox();
  for (const QString& text : lines) {
    // A line wider than the card is elided when painted, so it never takes more than the inner
    // width.
    const double w = std::min(metrics.horizontalAdvance(text), inner.width());
    if (QRectF(inner.center().x() - w / 2, y, w, metrics.height()).intersects(size)) return {};
    y += metrics.height();
  }
  return lines;
}

// Works in two passes: arrange() wraps the columns and measures the whole, then the places are
// laid out from that result. Entry i of the result belongs to apps_[i]. Painting and showsSize()
// both rely on it, so the test for the size text sees the same rectangles that are drawn.
std::vector<ZoneCard::AppPlace> ZoneCard::appPlaces() const {
  // One column per application, centred and wrapping: 12 points between columns, 8 between rows.
  const bool wide = roomy();
  const QRectF inner = QRectF(rect()).adjusted(6, 6, -6, -6);
  const QFontMetricsF nameMetrics(kit::kitFont(13, kit::Weight::semibold)), filterMetrics(kit::kitFont(11));
  struct Column {
    std::size_t app;
    double width;
    double height;
  };
  struct Arranged {
    std::vector<std::vector<Column>> rows;
    double width = 0, height = 0;
  };
  const auto arrange = [&](double icon, double across, double down) {
    Arranged out;
    // There is at least one row from the start, so back() is valid and the count of gaps below
    // cannot drop under zero.
    out.rows.emplace_back();
    double rowWidth = 0;
    for (std::size_t i = 0; i < apps_.size(); ++i) {
      Column column{i, icon, icon};
      if (wide) {
        const QString name = q(data_->appName(apps_[i]));
        // Capped at the inner width, so one long name is elided rather than pushing its column out
        // of the card.
        column.width = std::max(column.width, std::min(nameMetrics.horizontalAdvance(name), inner.width()));
        column.height += 5 + nameMetrics.height();
        if (!filters_[i].isEmpty()) {
          column.width = std::max(column.width, std::min(filterMetrics.horizontalAdvance(filters_[i]), inner.width()));
          column.height += filterMetrics.height();
        }
      }
      // The first column of a row is taken whatever its width, which prevents empty rows. With an
      // inner width of 100 and three columns of 40, the row grows to 40, then 92; the third would
      // need 144 and starts a new row.
      const double needed = out.rows.back().empty() ? column.width : rowWidth + across + column.width;
      if (!out.rows.back().empty() && needed > inner.width()) {
        out.rows.emplace_back();
        rowWidth = column.width;
      } else {
        rowWidth = needed;
      }
      out.rows.back().push_back(column);
      out.width = std::max(out.width, rowWidth);
    }
    for (const auto& row : out.rows) {
      double h = 0;
      for (const Column& c : row) h = std::max(h, c.height);
      out.height += h;
    }
    out.height += down * static_cast<double>(out.rows.size() - 1);
    return out;
  };
  // A small card draws its icons smaller, gaps and all, until they fit inside it.
  double icon = wide ? 32 : 20;
  Arranged arranged = arrange(icon, 12, 8);
  const double kSmallestIcon = 8;
  // Each step wraps afresh, since smaller icons may need other rows. A 40 by 40 card has 28
  // inside: two icons of 20 stack to 48, too high, and the loop goes down to 11, where two rows
  // take 11 + 4.4 + 11 = 26.4. At 8 it stops even if they still do not fit.
  while (!wide && icon > kSmallestIcon && (arranged.width > inner.width() || arranged.height > inner.height())) {
    icon -= 1;
    arranged = arrange(icon, 12 * icon / 20, 8 * icon / 20);
  }
  // The gaps must be those of the last arrange() call, or the rows would no longer be centred on
  // the measured height.
  const double across = wide ? 12 : 12 * icon / 20, down = wide ? 8 : 8 * icon / 20;
  std::vector<AppPlace> places(apps_.size());
  double y = inner.center().y() - arranged.height / 2;
  for (const auto& row : arranged.rows) {
    double width = 0, height = 0;
    for (const Column& c : row) {
      width += c.width;
      height = std::max(height, c.height);
    }
    width += across * static_cast<double>(row.size() - 1);
    // Each row is centred by its own width, so a short last row sits in the middle rather than at
    // the left.
    double x = inner.center().x() - width / 2;
    for (const Column& c : row) {
      AppPlace& place = places[c.app];
      place.icon = QRectF(x + c.width / 2 - icon / 2, y, icon, icon);
      if (wide) {
        place.name = QRectF(x, y + icon + 5, c.width, nameMetrics.height());
        if (!filters_[c.app].isEmpty()) place.filter = QRectF(x, place.name.bottom(), c.width, filterMetrics.height());
      }
      x += c.width + across;
    }
    y += height + down;
  }
  return places;
}

// An application without a filter leaves that rectangle null, and a null QRectF intersects
// nothing. On an empty card no place is tested: there hintLines() has already given way to the
// size.
bool ZoneCard::showsSize() const {
  if (!roomy()) return false;
  // On a low card the names come down to the corner: the size gives way, the lesser text.
  const QRectF size = sizeBox();
  for (const AppPlace& place : appPlaces()) {
    if (place.name.intersects(size) || place.filter.intersects(size)) return false;
  }
  return true;
}

void ZoneCard::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && onDoubleTap_) {
    // Called through a copy: the handler may lead back to setContent(), which replaces
    // onDoubleTap_ while it would still be running.
    const Tap doubleTap = onDoubleTap_;
    doubleTap();
    return;
  }
  kit::Pressable::mouseDoubleClickEvent(event);
}

void ZoneCard::paintContent(QPainter& painter, bool, bool) {
  const Palette& colors = Palette::current();
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QColor fill = blend(fillFrom_.isValid() ? fillFrom_ : fill_, fill_, fillChange_->value());
  QColor border = colors[Role::accent];
  // The border is always painted and fades through its alpha, from invisible at 0 to full accent
  // at 1.
  border.setAlphaF(static_cast<float>(selection_->value()));
  kit::paintRoundedBox(painter, box, 7, fill, border, 2.5);

  const bool wide = roomy();
  const QRectF inner = QRectF(rect()).adjusted(6, 6, -6, -6);
  if (apps_.empty()) {
    const double glyph = kPlusSize;
    const QFont font = kit::kitFont(11);
    const QFontMetricsF metrics(font);
    const QStringList lines = hintLines();
    const double textHeight = lines.isEmpty() ? 0 : 6 + metrics.height() * static_cast<double>(lines.size());
    // Plus and hint are centred as one block; without lines textHeight is 0 and the plus alone
    // takes the centre.
    const double top = inner.center().y() - (glyph + textHeight) / 2;
    kit::paintGlyph(painter, kit::Glyph::plus, QPointF(inner.center().x() - glyph / 2, top), glyph,
                    colors[Role::textSecondary]);
    if (!lines.isEmpty()) {
      kit::fitsRoom(q(texts().addAppHint()), glyph + textHeight, inner.height(), this);
      painter.setFont(font);
      painter.setPen(colors[Role::textSecondary]);
      double y = top + glyph + 6;
      for (const QString& text : lines) {
        const QRectF line(inner.left(), y, inner.width(), metrics.height());
        painter.drawText(line, Qt::AlignHCenter | Qt::AlignTop, kit::elided(metrics, text, line.width(), this));
        y += metrics.height();
      }
    }
  } else {
    const QFont nameFont = kit::kitFont(13, kit::Weight::semibold);
    const QFont filterFont = kit::kitFont(11);
    const QFontMetricsF nameMetrics(nameFont), filterMetrics(filterFont);
    const std::vector<AppPlace> places = appPlaces();
    painter.save();
    // Icons already at their smallest size can still reach past a tiny card, and are cut off here.
    painter.setClipRect(rect());
    for (std::size_t i = 0; i < places.size(); ++i) {
      const AppPlace& place = places[i];
      const kit::AppIconFace face = kit::appIconFace(*data_, apps_[i]);
      kit::paintAppIcon(painter, place.icon, face, devicePixelRatioF());
      if (!wide) continue;
      painter.setFont(nameFont);
      painter.setPen(colors[Role::text]);
      painter.drawText(place.name, Qt::AlignHCenter | Qt::AlignTop,
                       kit::elided(nameMetrics, face.name, place.name.width(), this));
      if (!place.filter.isEmpty()) {
        painter.setFont(filterFont);
        painter.setPen(colors[Role::textSecondary]);
        painter.drawText(place.filter, Qt::AlignHCenter | Qt::AlignTop,
                         kit::elided(filterMetrics, filters_[i], place.filter.width(), this));
      }
    }
    painter.restore();
  }
  if (showsSize()) {
    // DejaVu's figures are all of one width already.
    const QFont font = kit::kitFont(11);
    painter.setFont(font);
    painter.setPen(colors[Role::textSecondary]);
    painter.drawText(QRectF(rect()).adjusted(0, 0, -8, -6), Qt::AlignRight | Qt::AlignBottom, sizeText());
  }
}

// --- seam painter ---

// Above the cards, never taking the pointer: the hovered or dragged seams and every junction.
class LayoutCanvas::SeamOverlay : public QWidget {
 public:
  explicit SeamOverlay(LayoutCanvas* canvas) : QWidget(canvas), canvas_(canvas) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Layout* preset = canvas_->preset();
    const CanvasFit& fit = canvas_->fit();
    if (!preset || !preset->root || !fit.drawable()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(canvas_->origin());
    const QColor accent = Palette::current()[Role::accent];
    QPen line(accent, 3, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(line);
    // Seam lines come first, so that the junction dots lie on top of their ends.
    for (const SeamMark& mark : canvas_->marks()) {
      painter.drawLine(seamLine(mark.axis, mark.position, mark.start, mark.end, fit.scale));
    }
    const std::vector<Seam> all = seams(preset->root, canvas_->area(), preset->gap);
    // During a drag hover_ still holds the grip found before it, so no junction is shown as
    // hovered then. The conditional makes a temporary optional, which the const reference keeps
    // alive.
    const std::optional<Grip>& hover = canvas_->drag() ? std::nullopt : canvas_->hoverGrip();
    for (const Junction& junction : junctions(all, preset->gap)) {
      const bool hovered = hover && hover->kind == Grip::Kind::junction && hover->junction.x == junction.x &&
                           hover->junction.y == junction.y;
      painter.setPen(QPen(accent, 1.5));
      painter.setBrush(hovered ? accent : QColor(Qt::white));
      const double radius = hovered ? 7 : 5;
      painter.drawEllipse(QPointF(junction.x, junction.y) * fit.scale, radius, radius);
    }
  }

 private:
  LayoutCanvas* canvas_;
};

// --- canvas ---

LayoutCanvas::LayoutCanvas(MosaroController& controller, kit::KitData* data, QWidget* parent)
    : QWidget(parent), controller_(controller), data_(data), overlay_(new SeamOverlay(this)) {
  setObjectName(QStringLiteral("LayoutCanvas"));
  // Needed for hover between the cards and on the bezel, where the canvas itself gets the moves.
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setMinimumSize(80, 60);
}

LayoutCanvas::~LayoutCanvas() = default;

// Looked up by id on each call rather than kept as a pointer, so callers must be ready for null
// whenever the id is empty or no longer known to the controller.
Layout* LayoutCanvas::preset() const { return presetId_.empty() ? nullptr : controller_.layoutById(presetId_); }

// Null for an unknown zone, and also when the widget was destroyed elsewhere, as QPointer clears
// itself then.
ZoneCard* LayoutCanvas::card(const std::string& zoneId) const {
  const auto found = cards_.find(zoneId);
  return found == cards_.end() ? nullptr : found->second.data();
}

// Places the cards even when the arguments are the same as before, because the preset may have
// been edited in place. A hover or drag belongs to one preset and is dropped when the id changes.
void LayoutCanvas::setContent(const std::string& presetId, const std::optional<std::string>& selectedZone,
                              Callbacks callbacks) {
  if (presetId != presetId_) {
    endDrag();
    hover_.reset();
  }
  presetId_ = presetId;
  selected_ = selectedZone;
  callbacks_ = std::move(callbacks);
  // The same preset may have come back with another tree, which the session must not go on
  // changing.
  if (drag_ && !dragStillValid()) endDrag();
  place();
}

// Cards are reused by zone id, so a running fade survives, and so does the card that received the
// press: Qt sends it the moves and the release until the button is let go. Area, fit and origin
// come first because everything after them, and later hit testing, depends on them.
void LayoutCanvas::place() {
  const Layout* shown = preset();
  area_ = shown ? kit::layoutScreenArea(*data_, *shown) : Bounds();
  fit_ = fitCanvas(width(), height(), area_);
  origin_ = QPointF((width() - fit_.width) / 2, (height() - fit_.height) / 2);
  overlay_->setGeometry(rect());

  std::map<std::string, QPointer<ZoneCard>> next;
  if (shown && shown->root && fit_.drawable()) {
    const OrderedMap<Bounds> rects = nodeRects(*shown->root, area_, shown->gap);
    for (const ZonePtr& zone : shown->zones()) {
      const Bounds* r = rects.find(zone->id);
      // A zone without a rectangle gets no card, and one it had before is removed below.
      if (!r) continue;
      ZoneCard* zoneCard = card(zone->id);
      if (!zoneCard) {
        zoneCard = new ZoneCard(data_, this);
        zoneCard->setObjectName(q("zone-" + zone->id));
        zoneCard->installEventFilter(this);
        // Qt keeps a child hidden when it is created after its parent was shown, until it is shown
        // itself.
        zoneCard->show();
      }
      const QRectF box(origin_.x() + r->x * fit_.scale, origin_.y() + r->y * fit_.scale, r->w * fit_.scale,
                       r->h * fit_.scale);
      // The geometry is scaled while the content gets layout units: at a scale of 0.25 a zone of
      // 960 by 540 becomes a card of 240 by 135 that still reads 960 × 540.
      zoneCard->setGeometry(box.toRect());
      const std::string id = zone->id;
      zoneCard->setContent(
          *zone, QSizeF(r->w, r->h), selected_ == id,
          [this, id] {
            if (callbacks_.onSelectZone) callbacks_.onSelectZone(id);
          },
          [this, id] {
            if (callbacks_.onAddApp) callbacks_.onAddApp(id);
          });
      next[id] = zoneCard;
    }
  }
  for (auto& [id, old] : cards_) {
    if (!old || next.count(id)) continue;
    // place() can run from within an event of this very card, so it is deleted later. Until then
    // it must neither be seen nor report pointer events to the canvas.
    old->removeEventFilter(this);
    old->hide();
    old->deleteLater();
  }
  cards_ = std::move(next);
  // New cards are stacked on top of their siblings, so the overlay has to be raised again after
  // each round.
  overlay_->raise();
  overlay_->update();
  update();
}

std::vector<SeamMark> LayoutCanvas::marks() const {
  const Layout* shown = preset();
  if (!shown || !shown->root || !fit_.drawable()) return {};
  return seamMarks(seams(shown->root, area_, shown->gap), hover_, drag_.get(), snapped_);
}

void LayoutCanvas::paintEvent(QPaintEvent*) {
  if (!fit_.drawable() || !preset()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF picture(origin_.x() - kBezel, origin_.y() - kBezel, fit_.width + 2 * kBezel, fit_.height + 2 * kBezel);
  // The shadow shows only around the bezel: its layers are blended there alone, not under the whole
  // picture, which keeps a repaint of a large canvas cheap.
  painter.save();
  // The cut-out is inset by 14, the corner radius of the bezel, which leaves the shadow in place
  // behind the rounded corners.
  painter.setClipRegion(QRegion(rect()) - QRegion(picture.adjusted(14, 14, -14, -14).toAlignedRect()));
  kit::paintSoftShadow(painter, picture, 14, QColor(0, 0, 0, 40), 12, 3);
  painter.restore();
  kit::paintRoundedBox(painter, picture, 14, Palette::current()[Role::bezel]);
}

void LayoutCanvas::resizeEvent(QResizeEvent*) { place(); }

// --- pointer ---

bool LayoutCanvas::press(QPointF at) {
  const Layout* shown = preset();
  active_.reset();
  if (!shown || !fit_.drawable()) return false;
  active_ = gripAt(*shown, area_, at - origin_, fit_.scale);
  pressAt_ = at;
  return active_.has_value();
}

// With a grip held this drags, otherwise it hovers. True tells eventFilter() to keep the move from
// the card.
bool LayoutCanvas::move(QPointF at, QWidget* under, Qt::MouseButtons buttons) {
  // A press whose release never came (the window closed under it) is over once the pointer moves
  // without the button: the seam must not follow a bare pointer.
  if (active_ && !(buttons & Qt::LeftButton)) endDrag();
  if (active_) {
    // The preset or its tree may have been replaced between two moves. The rest of this press then
    // does nothing to the new one.
    if (drag_ && !dragStillValid()) {
      endDrag();
      updateCursor(under);
      return true;
    }
    Layout* shown = preset();
    if (!shown || !fit_.drawable()) return true;
    if (!drag_) {
      const ZoneMinimumFn minimum = controller_.zoneMinimumFn();
      drag_ = std::make_unique<SeamDragSession>(
          active_->kind == Grip::Kind::piece ? SeamDragSession::piece(*shown, area_, active_->piece, minimum)
                                             : SeamDragSession::junction(*shown, area_, active_->junction, minimum));
      dragPreset_ = shown;
      dragRoot_ = shown->root.get();
    }
    const QPointF d = (at - pressAt_) / fit_.scale;
    // The session gets the whole distance since the press, not the last step. Dividing by the
    // scale keeps the feel the same at any size: at 0.25 a pointer move of 10 is 40 layout units,
    // the dead zone 20 and the snap distance 40, still 5 and 10 on screen.
    snapped_ = drag_->update(d.x(), d.y(), SeamUpdateOptions{.deadZone = 5 / fit_.scale, .snapDistance = 10 / fit_.scale});
    // The model turns a table around at the start of a piece drag: the tree is new but it is ours.
    dragRoot_ = shown->root.get();
    // dragRoot_ must be current before this call: if the callback leads back to setContent(), an
    // old root would fail dragStillValid() there and end the drag.
    if (callbacks_.onChanged) callbacks_.onChanged();
    place();
    updateCursor(under);
    return true;
  }
  const Layout* shown = preset();
  setHover(shown && fit_.drawable() ? gripAt(*shown, area_, at - origin_, fit_.scale) : std::nullopt);
  updateCursor(under);
  return hover_.has_value();
}

bool LayoutCanvas::release(QPointF at) {
  // Read before endDrag() clears it. The result says whether a grip was held, which keeps a click
  // on a grip from counting as a tap on the card or as a click beside the cards.
  const bool held = active_.has_value();
  const bool dragged = drag_ != nullptr;
  endDrag();
  if (dragged) {
    // The hovered piece was found before the drag moved it: taken afresh where the pointer let go, or its
    // line would stay drawn where the seam was.
    const Layout* shown = preset();
    hover_ = shown && fit_.drawable() ? gripAt(*shown, area_, at - origin_, fit_.scale) : std::nullopt;
    overlay_->update();
  }
  return held;
}

// May be called at any time, also with nothing held; it then repaints nothing.
void LayoutCanvas::endDrag() {
  const bool had = drag_ || active_;
  drag_.reset();
  active_.reset();
  dragPreset_ = nullptr;
  dragRoot_ = nullptr;
  snapped_ = false;
  if (had) overlay_->update();
}

// Needs a drag_, which callers check first. The stored pointers serve only to compare identity:
// another preset object or another root node means that the session's picture of the layout is out
// of date.
bool LayoutCanvas::dragStillValid() const {
  const Layout* shown = preset();
  return shown && shown == dragPreset_ && &drag_->layout() == shown && shown->root.get() == dragRoot_;
}

void LayoutCanvas::setHover(const std::optional<Grip>& grip) {
  // Most moves stay on the same grip or on none, and need no repaint of the overlay.
  if (sameGrip(grip, hover_)) return;
  hover_ = grip;
  overlay_->update();
}

// The shape goes on both the canvas and the card under the pointer, since a card's own cursor
// would otherwise win over its parent's. With null or the canvas itself as under, every card gets
// the pointing hand.
void LayoutCanvas::updateCursor(QWidget* under) {
  const std::optional<Qt::CursorShape> shape = canvasCursor(drag_.get(), hover_);
  // Cards show the pointing hand unless a grip lies under the pointer.
  for (auto& [id, zoneCard] : cards_) {
    if (zoneCard) zoneCard->setCursor(shape && zoneCard == under ? *shape : Qt::PointingHandCursor);
  }
  if (shape) {
    setCursor(*shape);
  } else {
    unsetCursor();
  }
}

void LayoutCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) press(event->position());
  event->accept();
}

void LayoutCanvas::mouseMoveEvent(QMouseEvent* event) { move(event->position(), this, event->buttons()); }

void LayoutCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A click on the bezel or between the cards, away from every grip, clears the zone selection.
  if (!release(event->position()) && callbacks_.onSelectZone) callbacks_.onSelectZone(std::nullopt);
}

void LayoutCanvas::leaveEvent(QEvent*) {
  // A held grip keeps its hover while the pointer is outside, as the drag goes on there.
  if (!active_) setHover(std::nullopt);
  updateCursor(nullptr);
}

void LayoutCanvas::hideEvent(QHideEvent* event) {
  // Hidden in the middle of a press, the canvas hears no release.
  endDrag();
  QWidget::hideEvent(event);
}

// Sees the cards' events before they do. Positions are mapped to the canvas first, so that
// press(), move() and release() work in one coordinate system.
bool LayoutCanvas::eventFilter(QObject* watched, QEvent* event) {
  auto* zoneCard = qobject_cast<QWidget*>(watched);
  if (!zoneCard || zoneCard->parentWidget() != this) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends a double click in place of the second press. It has to grab a grip too, and taking
    // it here keeps a quick second click on a seam from adding an application.
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      return press(zoneCard->mapToParent(mouse->position()));
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      return move(zoneCard->mapToParent(mouse->position()), zoneCard, mouse->buttons());
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // False without a held grip, so that the card gets its release and can complete the tap.
      return mouse->button() == Qt::LeftButton && release(zoneCard->mapToParent(mouse->position()));
    }
    default:
      return false;
  }
}

}  // namespace mosaro::ui
