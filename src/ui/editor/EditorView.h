#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/LayoutEnums.h"
#include "ui/editor/EditorModel.h"
#include "ui/editor/EditorPages.h"
#include "ui/views/ControllerView.h"
#include "ui/views/KeyedChildren.h"

class QStackedWidget;

namespace mosaro::kit {
class PushButton;
class RailItem;
class TextLabel;
template <class T>
class SegmentedChoice;
}  // namespace mosaro::kit

namespace mosaro::ui {

class EditorToolbar;
class LayoutEditor;
class PresetStrip;
class PresetTitle;

// The content of the window in editor mode: the toolbar across the top, the rail on the left and the page
// chosen on it. The Presets page shows one preset with the strip of the presets under the current display
// tab. The view keeps only its own selection; presets are changed in place followed by layoutsChanged(),
// everything else through the controller's methods.
class EditorView final : public ControllerView {
 public:
  EditorView(MosaroController& controller, QWidget* parent = nullptr);
  ~EditorView() override;

  EditorPage page() const { return page_; }
  const std::optional<std::string>& selectedPreset() const { return selectedPreset_; }
  const std::optional<std::string>& selectedZone() const { return selectedZone_; }
  const std::optional<DisplayTarget>& handTab() const { return handTab_; }
  // What the Presets page shows as of the last sync.
  const PresetsPageState& presetsState() const { return state_; }

  EditorToolbar* toolbar() const { return toolbar_; }
  PresetStrip* strip() const { return strip_; }
  LayoutEditor* layoutEditor() const { return layoutEditor_; }
  // The title of the shown preset; null without one.
  PresetTitle* presetTitle() const;
  kit::PushButton* templatesButton() const { return templates_; }
  kit::PushButton* applyButton() const { return apply_; }
  kit::SegmentedChoice<DisplayTarget>* tabs() const { return tabs_; }
  kit::SegmentedChoice<std::string>* desktopTabs() const { return desktopTabs_; }
  // The display whose desktops the Desktops page shows, as of the last sync.
  const std::optional<std::string>& desktopTab() const { return shownDesktopTab_; }
  kit::RailItem* railItem(EditorPage page) const;
  QWidget* currentPage() const;
  // The view of a page beside Presets; null until it was first shown, or when it has none.
  QWidget* pageView(EditorPage page) const { return pageViews_[static_cast<std::size_t>(page)]; }

  // The view's own choices (page, preset, zone, tabs), to hand on to a new view of the editor when this
  // one is released while the window is hidden. None once the view will open afresh.
  struct Choices {
    EditorPage page = EditorPage::spaces;
    std::optional<std::string> preset;
    std::optional<std::string> zone;
    std::optional<DisplayTarget> handTab;
    std::optional<std::string> desktopTab;
  };
  std::optional<Choices> choices() const;
  void takeChoices(const Choices& choices);

  // The view's own choices, as its controls make them.
  void selectPreset(const std::string& id);
  void selectZone(const std::optional<std::string>& zoneId);
  void addPreset();
  void duplicatePreset(const std::string& presetId);
  void choosePage(EditorPage page);
  void chooseTab(DisplayTarget tab);
  void chooseDesktopTab(const std::string& displayId);
  void openTemplates();
  void confirmDelete(const std::string& presetId);
  void dropped(const std::string& dragged, const std::vector<std::string>& shown, std::size_t to);

 protected:
  void sync() override;
  void synced() override;
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void buildToolbar();
  QWidget* buildRail();
  QWidget* buildPresetsPage();
  void syncToolbar();
  void syncRail();
  void syncPresetsPage();
  void syncDesktopTabs();
  void syncPages();

  // Set when another view took the window: the editor then opens as new, on Presets with nothing chosen.
  bool afresh_ = false;
  EditorPage page_ = EditorPage::spaces;
  std::optional<std::string> selectedPreset_;
  std::optional<std::string> selectedZone_;
  std::optional<DisplayTarget> handTab_;
  std::optional<std::string> chosenDesktopTab_;
  PresetsPageState state_;
  std::vector<DesktopTab> desktopTabList_;
  std::optional<std::string> shownDesktopTab_;

  EditorToolbar* toolbar_;
  QWidget* titleArea_;
  kit::TextLabel* pageTitle_;
  std::unique_ptr<KeyedChildren<PresetTitle>> presetTitle_;
  QWidget* tabsGap_;
  kit::SegmentedChoice<DisplayTarget>* tabs_;
  QWidget* desktopTabsGap_;
  kit::SegmentedChoice<std::string>* desktopTabs_;
  QWidget* templatesGap_;
  kit::PushButton* templates_;
  // The preset the open templates menu was opened for.
  std::optional<std::string> templatesFor_;
  QWidget* applyGap_;
  kit::PushButton* apply_;
  std::unique_ptr<KeyedChildren<kit::RailItem>> rail_;
  QStackedWidget* pages_;
  std::array<QWidget*, 5> pageViews_{};
  QWidget* presetsPage_;
  QWidget* presetPane_;
  PresetStrip* strip_;
  LayoutEditor* layoutEditor_;
  QWidget* emptyState_;
  kit::TextLabel* emptyText_;
  kit::PushButton* createButton_;
};

}  // namespace mosaro::ui
