#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "model/Bounds.h"
#include "ui/editor/CanvasGeometry.h"
#include "ui/kit/Pressable.h"

namespace mosaro {
class Layout;
class MosaroController;
class SeamDragSession;
class ZoneNode;
}  // namespace mosaro

namespace mosaro::kit {
class KitData;
class Tween;
}  // namespace mosaro::kit

namespace mosaro::ui {

// One zone on the canvas: tinted by its first application, with the applications' icons (and, when
// there is room, their names and title filters and the zone's size), or a plus for an empty zone. A
// click selects it, a double click adds an application. For accessibility a button named after its
// applications.
class ZoneCard : public kit::Pressable {
 public:
  ZoneCard(kit::KitData* data, QWidget* parent);
  ~ZoneCard() override;

  // `size` is the zone's size in screen points.
  void setContent(const ZoneNode& zone, QSizeF size, bool selected, Tap onTap, Tap onDoubleTap);
  // Wider than 90 and taller than 60 pixels: names and the size show.
  bool roomy() const;
  // The lines of the add-an-app hint an empty card shows under its plus: none where the card is not
  // roomy, or where they would run into the zone's size in the corner.
  QStringList hintLines() const;
  // Whether the zone's size shows in the corner: on roomy cards, unless an application's name or title
  // filter reaches into it.
  bool showsSize() const;
  bool isSelectedZone() const { return selected_; }
  // Where one application's icon and texts stand on the card; the texts only on roomy cards.
  struct AppPlace {
    QRectF icon;
    QRectF name;
    QRectF filter;  // empty without a title filter
  };
  std::vector<AppPlace> appPlaces() const;
  const std::vector<std::string>& apps() const { return apps_; }

 protected:
  void paintContent(QPainter& painter, bool hovered, bool pressed) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  double focusRadius() const override { return 7; }
  double focusInset() const override;

 private:
  static constexpr double kPlusSize = 16;
  // Where the zone's size stands, bottom right.
  QRectF sizeBox() const;
  QString sizeText() const;
  kit::KitData* data_;
  std::vector<std::string> apps_;
  std::vector<QString> filters_;
  QSizeF size_;
  bool selected_ = false;
  QColor fill_;
  QColor fillFrom_;
  std::unique_ptr<kit::Tween> selection_;
  std::unique_ptr<kit::Tween> fillChange_;
  Tap onDoubleTap_;
};

// A scale picture of the preset's screen with one card per zone. It draws, finds the seam piece or
// junction under the pointer and drags it through the tiling model; it never computes a weight itself.
// It keeps the preset's id, never the preset: a drag ends when its preset moved in the list, is no
// longer the one shown or got a new tree.
class LayoutCanvas : public QWidget {
 public:
  struct Callbacks {
    std::function<void(const std::optional<std::string>& zoneId)> onSelectZone;
    std::function<void(const std::string& zoneId)> onAddApp;
    std::function<void()> onChanged;
  };

  LayoutCanvas(MosaroController& controller, kit::KitData* data, QWidget* parent = nullptr);
  ~LayoutCanvas() override;

  // Shows the preset as it is now; a drag of the same preset goes on.
  void setContent(const std::string& presetId, const std::optional<std::string>& selectedZone, Callbacks callbacks);

  const std::string& presetId() const { return presetId_; }
  const CanvasFit& fit() const { return fit_; }
  // The picture's top-left corner (inside the bezel) in the canvas widget.
  QPointF origin() const { return origin_; }
  const Bounds& area() const { return area_; }
  ZoneCard* card(const std::string& zoneId) const;
  std::size_t cardCount() const { return cards_.size(); }
  const std::optional<Grip>& hoverGrip() const { return hover_; }
  const SeamDragSession* drag() const { return drag_.get(); }
  bool snapped() const { return snapped_; }
  // The lines the seam painter draws now, in screen points.
  std::vector<SeamMark> marks() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class SeamOverlay;

  Layout* preset() const;
  void place();
  // Pointer handling shared by the canvas and its cards; `at` in canvas widget coordinates. True when
  // the canvas took the event.
  bool press(QPointF at);
  bool move(QPointF at, QWidget* under, Qt::MouseButtons buttons);
  bool release(QPointF at);
  void setHover(const std::optional<Grip>& grip);
  void updateCursor(QWidget* under);
  void endDrag();
  bool dragStillValid() const;

  MosaroController& controller_;
  kit::KitData* data_;
  std::string presetId_;
  std::optional<std::string> selected_;
  Callbacks callbacks_;
  Bounds area_;
  CanvasFit fit_;
  QPointF origin_;
  std::map<std::string, QPointer<ZoneCard>> cards_;
  SeamOverlay* overlay_;
  std::optional<Grip> hover_;
  std::optional<Grip> active_;
  QPointF pressAt_;
  std::unique_ptr<SeamDragSession> drag_;
  const Layout* dragPreset_ = nullptr;  // where the dragged preset stood when the drag began
  const void* dragRoot_ = nullptr;      // and its tree then
  bool snapped_ = false;
};

}  // namespace mosaro::ui
