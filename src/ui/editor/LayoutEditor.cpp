/*
 * Lays out the editor of one preset and carries out the edits that its canvas and inspector ask
 * for. setContent stores the preset and zone ids, hands them to the canvas and picks the inspector
 * that fits the selection. Canvas and inspector hold callbacks into the edit operations, which
 * look the preset up by id, change its tree and report through layoutsChanged. A changed selection
 * goes out through onSelectZone_; the stored ids change only when setContent is called again.
 */
#include "ui/editor/LayoutEditor.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>

#include <algorithm>
#include <set>

#include "controller/MosaroController.h"
#include "model/SeamDragSession.h"
#include "model/ZoneNode.h"
#include "strings/CurrentTexts.h"
#include "ui/editor/AppPicker.h"
#include "ui/editor/LayoutCanvas.h"
#include "ui/editor/PresetPane.h"
#include "ui/editor/TilePane.h"
#include "ui/editor/PresetStrip.h"
#include "ui/kit/Animation.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PresetDrawing.h"
#include "ui/kit/TextLabel.h"
#include "ui/views/ControllerData.h"
#include "ui/views/ControllerView.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui {
namespace {

using kit::Palette;
using kit::Role;

// The inspector's column: the surface colour with a line along its left edge.
class InspectorPanel : public QWidget {
 public:
  explicit InspectorPanel(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("InspectorPanel")); }

 protected:
  // The fill comes first, as it would cover the one pixel line at x 0.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const Palette& colors = Palette::current();
    painter.fillRect(rect(), colors[Role::surface]);
    painter.fillRect(QRect(0, 0, 1, height()), colors[Role::border]);
  }
};

}  // namespace

// The widget owns the effect and the effect owns the animation, so neither needs a pointer kept
// here. A second call during a fade replaces the effect, which deletes the first one together with
// its animation. Without a widget or animations nothing is touched and the widget stays fully
// drawn.
void fadeIn(QWidget* widget, int ms) {
  if (!widget || !kit::animationsEnabled()) return;
  auto* effect = new QGraphicsOpacityEffect(widget);
  effect->setOpacity(0);
  widget->setGraphicsEffect(effect);
  auto* fade = new QPropertyAnimation(effect, "opacity", effect);
  fade->setDuration(ms);
  fade->setStartValue(0.0);
  fade->setEndValue(1.0);
  fade->setEasingCurve(QEasingCurve::OutCubic);
  // Drawing through the effect costs a picture per frame: it goes when the fade ends.
  QObject::connect(fade, &QPropertyAnimation::finished, widget, [widget, effect] {
    if (widget->graphicsEffect() == effect) widget->setGraphicsEffect(nullptr);
  });
  fade->start();
}

LayoutEditor::LayoutEditor(ControllerView& view, PresetStrip* strip, QWidget* parent)
    : QWidget(parent), view_(view) {
  setObjectName(QStringLiteral("LayoutEditor"));
  auto* pane = new QHBoxLayout(this);
  pane->setContentsMargins(0, 0, 0, 0);
  pane->setSpacing(0);

  auto* column = new QVBoxLayout();
  column->setContentsMargins(20, 16, 20, 12);
  column->setSpacing(0);
  canvas_ = new LayoutCanvas(view.controller(), &view.data(), this);
  column->addWidget(canvas_, 1);
  note_ = new kit::TextLabel({}, {11}, Role::textSecondary, this);
  note_->setObjectName(QStringLiteral("monitorAbsent"));
  note_->setContentsMargins(0, 8, 0, 0);
  note_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  column->addWidget(note_);
  column->addSpacing(12);
  // The caller made the strip; from here on it is a child of the editor and is deleted with it.
  strip->setParent(this);
  column->addWidget(strip);
  pane->addLayout(column, 1);

  panel_ = new InspectorPanel(this);
  auto* inside = new QVBoxLayout(panel_);
  inside->setContentsMargins(0, 0, 0, 0);
  inside->setSpacing(0);
  pane->addWidget(panel_);
  fitPanel();
}

// Looked up on each call instead of being kept, as the preset can go at any time. The result may
// be null, and callers test for that.
Layout* LayoutEditor::preset() const { return view_.controller().layoutById(presetId_); }

void LayoutEditor::setContent(const std::string& presetId, const std::optional<std::string>& zoneId,
                              SelectZone onSelectZone) {
  // Both flags compare with the old ids, so they must be worked out before the ids are
  // overwritten. Going from zone A to zone B of the same preset gives otherPreset false and fresh
  // true: the inspector is rebuilt but the canvas does not fade.
  const bool otherPreset = presetId != presetId_;
  const bool fresh = otherPreset || zoneId != zoneId_;
  presetId_ = presetId;
  zoneId_ = zoneId;
  onSelectZone_ = std::move(onSelectZone);
  MosaroController& c = view_.controller();
  const Layout* shown = preset();

  canvas_->setContent(presetId, zoneId,
                      LayoutCanvas::Callbacks{
                          .onSelectZone = view_.guarded([this](const std::optional<std::string>& zone) {
                            // Read when the click comes, so the callback of the latest setContent
                            // is the one called.
                            if (onSelectZone_) onSelectZone_(zone);
                          }),
                          .onAddApp = view_.guarded([this](const std::string& zone) { addApp(zone); }),
                          .onChanged = view_.act([this] { changed(); }),
                      });
  if (otherPreset) fadeIn(canvas_, 180);

  // The note shows without any screen, or when an external preset falls back to the built-in screen.
  bool absent = c.screens.empty();
  if (shown && !absent && shown->display == DisplayTarget::external) {
    // With screens attached, only an external preset can get the note. If no screen is found for
    // it, the note stays hidden.
    const std::optional<ScreenInfo> screen = view_.data().screenForLayout(*shown);
    absent = screen && screen->builtin;
  }
  note_->setText(q(texts().monitorAbsent()));
  note_->setVisible(absent);
  syncInspector(fresh);
}

// Keeps the inspector while it still fits the selection and only refreshes it, so that an edit
// does not take the control in use away from the user. The object name tells which of the two
// kinds is shown.
void LayoutEditor::syncInspector(bool fresh) {
  const char* name = zoneId_ ? "TileInspector" : "PresetInspector";
  if (inspector_ && (fresh || inspector_->objectName() != QLatin1String(name))) {
    // Edits start in the inspector's own controls and can lead back here, so it must outlive the
    // running call: deleteLater waits for the event loop. Hiding it first keeps it from standing
    // beside its successor until then.
    inspector_->hide();
    inspector_->deleteLater();
    inspector_ = nullptr;
  }
  if (!inspector_) {
    if (zoneId_) {
      TileEdits edits{
          .addApp = [this](const std::string& zoneId) { addApp(zoneId); },
          .split = [this](SplitAxis axis) { split(axis); },
          .resize = [this](SplitAxis axis, double size) { resize(axis, size); },
          .close = [this] { close(); },
          .deleteZone = [this] { deleteZone(); },
          .removeApp = [this](const std::string& bundle) { removeApp(bundle); },
          .changed = [this] { changed(); },
      };
      inspector_ = new TileInspector(view_, std::move(edits), presetId_, *zoneId_, panel_);
    } else {
      inspector_ = new PresetInspector(view_, presetId_, [this] { changed(); }, panel_);
    }
    panel_->layout()->addWidget(inspector_);
    fadeIn(inspector_, 180);
    return;
  }
  if (auto* inspector = dynamic_cast<Inspector*>(inspector_.data())) inspector->refresh();
}

// Measured by the editor's width: at 899 the panel is 276 wide, at 900 it is 300.
void LayoutEditor::fitPanel() { panel_->setFixedWidth(width() >= 900 ? 300 : 276); }

void LayoutEditor::resizeEvent(QResizeEvent* event) {
  fitPanel();
  QWidget::resizeEvent(event);
}

// --- edit operations ---

void LayoutEditor::addApp(const std::string& zoneId) {
  const Layout* shown = preset();
  if (!shown) return;
  const NodePtr node = shown->find(zoneId);
  const auto* zone = dynamic_cast<const ZoneNode*>(node.get());
  if (!zone) return;
  // Applications already in the zone are passed to the picker as excluded.
  std::set<std::string> excluded(zone->apps.begin(), zone->apps.end());
  QPointer<LayoutEditor> self(this);
  // The answer comes later, so everything it needs is copied: the guarded pointer turns null if
  // the editor is deleted, and the ids keep pointing at the zone that was asked about even if
  // another one is shown by then.
  pickApp(this, view_.controller(), std::move(excluded))
      .then([self, presetId = presetId_, zoneId](const Pending<std::optional<std::string>>& done) {
        if (!self || !done.get()) return;
        const std::string bundle = *done.get();
        self->view_.runGuarded([&] {
          MosaroController& c = self->view_.controller();
          // The preset and the zone are found again: either may have gone while the picker was open.
          Layout* target = c.layoutById(presetId);
          const NodePtr node = target ? target->find(zoneId) : nullptr;
          // A missing node and a node that is not a zone both give null here.
          auto* zone = dynamic_cast<ZoneNode*>(node.get());
          if (!zone) return;
          // The excluded set dates from when the picker opened; the application may have been
          // added since and must not stand in the zone twice.
          if (std::find(zone->apps.begin(), zone->apps.end(), bundle) != zone->apps.end()) return;
          zone->apps.push_back(bundle);
          // Reports the captured id. changed() would name the preset shown now, which may be
          // another one.
          c.layoutsChanged(LayoutsChange{.edited = presetId});
          c.measureQuietly(bundle);
        });
      });
}

void LayoutEditor::split(SplitAxis axis) {
  Layout* shown = preset();
  if (!shown || !zoneId_) return;
  // Null means that nothing was split, so neither the selection nor the controller hears of it.
  const ZonePtr added = shown->splitZone(*zoneId_, axis);
  if (!added) return;
  if (onSelectZone_) onSelectZone_(added->id);
  changed();
}

void LayoutEditor::resize(SplitAxis axis, double size) {
  Layout* shown = preset();
  if (!shown || !zoneId_) return;
  const Bounds area = kit::layoutScreenArea(view_.data(), *shown);
  // The size is applied against the area of the preset's screen and the zones' minimums; only a
  // true result is reported.
  if (resizeZone(*shown, area, *zoneId_, axis, size, view_.controller().zoneMinimumFn())) changed();
}

// Only drops the selection. The preset stays as it is, so nothing is reported.
void LayoutEditor::close() {
  if (onSelectZone_) onSelectZone_(std::nullopt);
}

void LayoutEditor::deleteZone() {
  Layout* shown = preset();
  if (!shown || !zoneId_) return;
  // The inspector that holds the keyboard focus goes with the zone, and the focus would fall to the
  // window's first control: it goes to the tile after the deleted one (else the one before) instead.
  const QWidget* focused = QApplication::focusWidget();
  // Asked before the zone is removed, because the calls below can replace the inspector and move
  // the focus.
  const bool inspectorFocused = focused && inspector_ && inspector_->isAncestorOf(focused);
  std::vector<std::string> neighbours;
  for (const ZonePtr& zone : shown->zones()) neighbours.push_back(zone->id);
  const auto deleted = std::find(neighbours.begin(), neighbours.end(), *zoneId_);
  // With zones A B C D and C deleted, the reverse gives B A C D, the rotation D B A C, and
  // dropping the last leaves D B A. With D deleted the rotation changes nothing and C B A remains.
  if (deleted != neighbours.end()) {
    std::reverse(neighbours.begin(), deleted);  // the ones before, nearest first, after the ones after
    std::rotate(neighbours.begin(), deleted + 1, neighbours.end());
    neighbours.pop_back();
  }
  if (!shown->removeZone(*zoneId_)) return;
  // The selection is dropped before the report, since its id no longer names a zone.
  if (onSelectZone_) onSelectZone_(std::nullopt);
  changed();
  if (!inspectorFocused) return;
  for (const std::string& id : neighbours) {
    // A zone without a card, or with a card that takes no focus, is passed over for the next
    // nearest.
    if (ZoneCard* card = canvas_->card(id); card && card->focusPolicy() != Qt::NoFocus) {
      card->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

void LayoutEditor::removeApp(const std::string& bundle) {
  Layout* shown = preset();
  if (!shown || !zoneId_) return;
  const NodePtr node = shown->find(*zoneId_);
  auto* zone = dynamic_cast<ZoneNode*>(node.get());
  if (!zone) return;
  zone->apps.erase(std::remove(zone->apps.begin(), zone->apps.end(), bundle), zone->apps.end());
  // Places and titles are kept by bundle beside the list. Left behind, they would apply again if
  // the application were added later.
  zone->places.erase(bundle);
  zone->titles.erase(bundle);
  changed();
}

void LayoutEditor::changed() {
  if (!preset()) return;
  view_.controller().layoutsChanged(LayoutsChange{.edited = presetId_});
}

}  // namespace mosaro::ui
