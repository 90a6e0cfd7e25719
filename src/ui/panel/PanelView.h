#pragma once

#include <memory>

#include "ui/views/ControllerView.h"
#include "ui/views/KeyedChildren.h"

class QScrollArea;
class QVBoxLayout;

namespace mosaro::kit {
class AppIcon;
class PushButton;
class TextLabel;
class ToggleSwitch;
}  // namespace mosaro::kit

namespace mosaro::ui {

class AllPresetsRow;
class Card;
class MoveGrid;
class Notice;
class PresetRow;
class ScreenCaption;
class ScreenRow;
class SectionLabel;
class Spaced;

// The content of the window in panel mode: what is arranged on the current desktop and on each screen,
// the presets not in use, the window that had the focus with its quick actions, and a footer. Every
// control calls a method of the controller; the column's height, measured for the panel's width, goes to
// the host whenever it changes.
class PanelView final : public ControllerView {
 public:
  static constexpr int kWidth = 360;
  static constexpr int kMargin = 14;
  static constexpr std::size_t kRowsShown = 5;

  PanelView(MosaroController& controller, QWidget* parent = nullptr);
  ~PanelView() override;

  // The last height reported to the host; 0 before the first report.
  double reportedHeight() const { return reported_; }
  // The column's height at the panel's width, as laid out now.
  int contentHeight() const;
  QScrollArea* scrollArea() const { return scroll_; }

 protected:
  void sync() override;
  void synced() override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildHeader(QVBoxLayout* column);
  void syncThisDesktop();
  void syncOtherPresets();
  // The resolution menu of the screen, under `anchor`.
  void openModes(const std::string& screenUuid, QWidget* anchor);
  void syncActiveWindow();
  void measureHeight();

  QScrollArea* scroll_;
  QWidget* column_;
  kit::PushButton* editorButton_;
  Spaced* accessPlace_;
  Notice* accessNotice_;
  Spaced* updatePlace_;
  Notice* updateNotice_;
  // This desktop.
  kit::TextLabel* desktopTitle_;
  kit::TextLabel* desktopStatus_;
  kit::ToggleSwitch* presetsSwitch_;
  std::unique_ptr<KeyedChildren<ScreenRow>> screens_;
  QWidget* builtinOffPlace_;
  ScreenCaption* builtinOff_;
  // Other presets.
  SectionLabel* otherLabel_;
  kit::PushButton* smartButton_;
  QWidget* otherGap_;
  Card* noPresetsCard_;
  kit::TextLabel* noPresetsText_;
  Card* rowsCard_;
  std::unique_ptr<KeyedChildren<PresetRow>> rows_;
  AllPresetsRow* allPresets_;
  // The active window.
  SectionLabel* activeLabel_;
  QWidget* focusInfo_;
  kit::AppIcon* focusIcon_;
  kit::TextLabel* focusApp_;
  kit::TextLabel* focusTitle_;
  kit::TextLabel* noFocus_;
  MoveGrid* moves_;
  // Footer.
  kit::PushButton* settingsButton_;
  kit::PushButton* quitButton_;

  double reported_ = 0;
  bool measureQueued_ = false;
};

}  // namespace mosaro::ui
