#pragma once

#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/LayoutEnums.h"
#include "ui/editor/SidePaneBase.h"
#include "ui/views/KeyedChildren.h"

namespace mosaro {
class MosaroController;
class ZoneNode;
class MosaroConfig;
}  // namespace mosaro

namespace mosaro::kit {
class NumberInput;
class PushButton;
class Section;
class SettingsGroup;
class TextLabel;
class AppIcon;
template <class T>
class MenuField;
template <class T>
class SegmentedChoice;
}  // namespace mosaro::kit

namespace mosaro::ui {

class AppRow;
class InspectorSlider;
class WindowList;

// The structural edits the tile inspector asks of the preset editor, which carries them out.
struct TileEdits {
  std::function<void(const std::string& zoneId)> addApp;
  std::function<void(SplitAxis axis)> split;
  std::function<void(SplitAxis axis, double size)> resize;
  std::function<void()> close;
  std::function<void()> deleteZone;
  std::function<void(const std::string& bundle)> removeApp;
  std::function<void()> changed;
};

// The distinct title pieces of the application's current windows, in window order, empty ones left out.
std::vector<std::string> titlePieces(MosaroController& controller, const std::string& bundle);
// Whether the zone shows a window list for the application: it has a title filter for it, the
// application has two or more title pieces, or the application is named in more than one zone.
bool windowListShown(MosaroController& controller, const Layout& preset, const ZoneNode& zone,
                     const std::string& bundle);
// What is known of the application's window sizes, parts joined by " · ".
std::string sizeLine(const MosaroConfig& config, const std::string& bundle);
// A moved stack position: 0, 0.5 or 1 when within 0.04 of it, else the value.
double snapStackPosition(double value);

// One row of a window list: the title piece (or any window), its status and, on hover, the rings
// around the matching windows on screen.
struct WindowRowModel {
  std::optional<std::string> piece;  // none: any window of the application
  std::string label;
  std::string status;
  bool selected = false;
  bool operator==(const WindowRowModel&) const = default;
};
std::vector<WindowRowModel> windowRows(MosaroController& controller, const Layout& preset, const ZoneNode& zone,
                                       const std::string& bundle);

// Everything about the selected zone: its applications and their windows, its exact size, splitting,
// how several windows share it, and deleting it. Structural edits go through the pane's operations.
class TileInspector : public Inspector {
 public:
  TileInspector(ControllerView& view, TileEdits edits, std::string presetId, std::string zoneId,
                QWidget* parent = nullptr);
  ~TileInspector() override;

  void refresh() override;
  const std::string& zoneId() const { return zoneId_; }

  kit::PushButton* backButton() const { return back_; }
  kit::TextLabel* heading() const { return heading_; }
  std::vector<WindowList*> windowLists() const;
  std::vector<AppRow*> appRows() const;
  kit::PushButton* addButton() const { return add_; }
  kit::TextLabel* noAppsText() const { return noApps_; }
  kit::NumberInput* widthField() const { return width_; }
  kit::NumberInput* heightField() const { return height_; }
  kit::PushButton* splitButton(SplitAxis axis) const { return axis == SplitAxis::row ? splitRow_ : splitColumn_; }
  kit::SegmentedChoice<bool>* stackChoice() const { return stack_; }
  kit::MenuField<StackSide>* sideField() const { return side_; }
  InspectorSlider* positionSlider() const { return position_; }
  kit::PushButton* deleteButton() const { return delete_; }

 private:
  ZoneNode* zone() const;
  // Applies `change` to the zone found again by id, and reports it when it answers true.
  void edit(const std::function<bool(ZoneNode&)>& change);
  void syncWindowLists(const Layout& preset, const ZoneNode& zone);
  void syncApps(const ZoneNode& zone);
  void syncSize();

  TileEdits edits_;
  std::string zoneId_;
  kit::PushButton* back_;
  kit::AppIcon* headingIcon_;
  kit::TextLabel* heading_;
  QWidget* windowListsBox_;
  std::unique_ptr<KeyedChildren<WindowList>> windowLists_;
  kit::Section* appsSection_;
  kit::PushButton* add_;
  QWidget* appsBox_;
  kit::SettingsGroup* appGroup_;
  std::map<std::string, QPointer<AppRow>> appRows_;
  kit::TextLabel* noApps_;
  kit::Section* sizeSection_;
  kit::NumberInput* width_;
  kit::NumberInput* height_;
  kit::Section* splitSection_;
  kit::PushButton* splitRow_;
  kit::PushButton* splitColumn_;
  kit::Section* stackSection_;
  kit::SegmentedChoice<bool>* stack_;
  QWidget* stackDetails_;
  kit::MenuField<StackSide>* side_;
  kit::TextLabel* alongEdge_;
  InspectorSlider* position_;
  kit::TextLabel* stackNote_;
  kit::PushButton* delete_;
};

// The window list of one application in the zone, as a section of rows with the note below.
class WindowList : public QWidget {
 public:
  explicit WindowList(ControllerView& view, QWidget* parent);
  ~WindowList() override;
  void setContent(const std::string& bundle, const std::string& title, std::vector<WindowRowModel> rows,
                  std::function<void(const std::optional<std::string>& piece)> onPick);
  const std::string& bundle() const { return bundle_; }
  QString title() const;
  const std::vector<WindowRowModel>& rows() const { return models_; }
  std::vector<QWidget*> rowWidgets() const;

 private:
  ControllerView& view_;
  std::string bundle_;
  kit::Section* section_;
  std::vector<WindowRowModel> models_;
  std::function<void(const std::optional<std::string>&)> onPick_;
};

// One application of the zone: icon, name, size line, the measure and reset links, and the button that
// removes it from the zone.
class AppRow : public QWidget {
 public:
  AppRow(ControllerView& view, QWidget* parent);
  ~AppRow() override;
  void setContent(const std::string& bundle, const std::string& name, const std::string& sizes, bool hasPlace,
                  std::function<void()> onResetPlace, std::function<void()> onRemove);
  const std::string& bundle() const { return bundle_; }
  QString sizeText() const;
  QWidget* measureLink() const;
  QWidget* resetLink() const;
  QWidget* removeButton() const;
  // Measures the application; an outcome other than done is told in an alert while the row still shows.
  void measure();

 private:
  class Parts;
  ControllerView& view_;
  std::string bundle_;
  std::unique_ptr<Parts> parts_;
};

}  // namespace mosaro::ui
