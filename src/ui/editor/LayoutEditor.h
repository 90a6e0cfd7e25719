#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "model/LayoutEnums.h"

namespace mosaro {
class Layout;
}

namespace mosaro::kit {
class TextLabel;
}

namespace mosaro::ui {

class ControllerView;
class LayoutCanvas;
class PresetStrip;

// The Presets page's editor of one preset: the canvas with the monitor-absent note and the preset strip
// on the left, the inspector of the selected zone (or of the whole preset) on the right. It owns the
// edit operations; each ends in layoutsChanged(edited:). It keeps ids only: after a wait for the user the
// preset and the zone are found again, and when either is gone nothing happens.
class LayoutEditor : public QWidget {
 public:
  using SelectZone = std::function<void(const std::optional<std::string>& zoneId)>;

  LayoutEditor(ControllerView& view, PresetStrip* strip, QWidget* parent = nullptr);

  // Shows the preset with the zone selected (none: the preset inspector).
  void setContent(const std::string& presetId, const std::optional<std::string>& zoneId, SelectZone onSelectZone);

  LayoutCanvas* canvas() const { return canvas_; }
  kit::TextLabel* monitorNote() const { return note_; }
  QWidget* inspectorPanel() const { return panel_; }
  // The inspector shown now.
  QWidget* inspector() const { return inspector_; }
  const std::string& presetId() const { return presetId_; }
  const std::optional<std::string>& zoneId() const { return zoneId_; }

  // The edit operations, for the canvas and the inspectors.
  void addApp(const std::string& zoneId);
  void split(SplitAxis axis);
  void resize(SplitAxis axis, double size);
  void close();
  void deleteZone();
  void removeApp(const std::string& bundle);
  void changed();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  Layout* preset() const;
  void syncInspector(bool fresh);
  void fitPanel();

  ControllerView& view_;
  std::string presetId_;
  std::optional<std::string> zoneId_;
  SelectZone onSelectZone_;
  LayoutCanvas* canvas_;
  kit::TextLabel* note_;
  QWidget* panel_;
  QPointer<QWidget> inspector_;
};

// Fades `widget` in over `ms`; the effect is removed when the fade ends. Nothing while animations are off.
void fadeIn(QWidget* widget, int ms);

}  // namespace mosaro::ui
