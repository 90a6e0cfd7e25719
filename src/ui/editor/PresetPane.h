#pragma once

#include <functional>
#include <memory>
#include <string>

#include "model/LayoutEnums.h"
#include "ui/editor/SidePaneBase.h"
#include "ui/views/KeyedChildren.h"

namespace mosaro::kit {
class NumberInput;
class TextLabel;
template <class T>
class MenuField;
template <class T>
class SegmentedChoice;
}  // namespace mosaro::kit

namespace mosaro::ui {

class DesktopRow;
class InspectorSlider;

// The settings of the whole preset: its screen, the desktops of that screen it is bound to, the gap, and
// what happens when an application closes, when a window edge is dragged and when the preset is edited
// on the desktop. Each control writes one member and reports it; bindings go through the controller.
class PresetInspector : public Inspector {
 public:
  PresetInspector(ControllerView& view, std::string presetId, std::function<void()> onChanged,
                  QWidget* parent = nullptr);
  ~PresetInspector() override;

  void refresh() override;

  kit::MenuField<DisplayTarget>* screenField() const { return screen_; }
  std::vector<DesktopRow*> desktopRows() const;
  kit::TextLabel* noDesktopText() const { return noDesktop_; }
  InspectorSlider* gapSlider() const { return gapSlider_; }
  kit::NumberInput* gapField() const { return gapField_; }
  kit::MenuField<bool>* closedField() const { return closed_; }
  kit::MenuField<bool>* edgeField() const { return edge_; }
  kit::SegmentedChoice<bool>* editsChoice() const { return edits_; }

 private:
  void syncDesktops(const Layout& preset);
  // Applies `change` to the preset found again by id, and reports it when it answers true.
  void edit(const std::function<bool(Layout&)>& change);

  std::function<void()> onChanged_;
  kit::TextLabel* heading_;
  std::vector<QWidget*> sections_;
  kit::MenuField<DisplayTarget>* screen_;
  QWidget* desktopBox_;
  std::unique_ptr<KeyedChildren<DesktopRow>> desktops_;
  kit::TextLabel* noDesktop_;
  InspectorSlider* gapSlider_;
  kit::NumberInput* gapField_;
  kit::MenuField<bool>* closed_;
  kit::MenuField<bool>* edge_;
  kit::TextLabel* edgeNote_;
  kit::SegmentedChoice<bool>* edits_;
  kit::TextLabel* hint_;
};

// One desktop of the preset's screen: a tick box, its name and the name of another preset bound to it.
// A click anywhere on it toggles the binding.
class DesktopRow : public QWidget {
 public:
  explicit DesktopRow(QWidget* parent);
  void setContent(bool ticked, const QString& name, const QString& other, std::function<void()> onToggle);
  bool ticked() const;
  QString name() const;
  QString otherPreset() const;
  void toggle();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  class Parts;
  std::unique_ptr<Parts> parts_;
  std::function<void()> onToggle_;
};

}  // namespace mosaro::ui
