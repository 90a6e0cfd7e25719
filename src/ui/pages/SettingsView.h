#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

#include "controller/ChangeNotifier.h"
#include "model/ConfigEnums.h"
#include "native/MosaroBindings.h"
#include "ui/kit/Palette.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/SettingsRow.h"
#include "ui/pages/PageView.h"

class QDialog;
class QVBoxLayout;

namespace mosaro::kit {
class GlyphIcon;
class PushButton;
class TextLabel;
class ToggleSwitch;
}  // namespace mosaro::kit

namespace mosaro::ui {

class Hotkeys;

// A heading above a block of the page.
class PageSection : public QWidget {
 public:
  explicit PageSection(QWidget* parent = nullptr);
  void setTitle(const QString& title);
  // Appends a part below the heading (and the parts before it).
  void add(QWidget* part, int gapBefore = 0);

 private:
  kit::GroupTitle* title_;
  QVBoxLayout* column_;
};

// A row whose trailing control is a switch labelled with the row's title.
class SwitchRow : public kit::SettingsRow {
 public:
  explicit SwitchRow(QWidget* parent = nullptr);
  void setContent(const QString& title, const QString& note, bool value, std::function<void(bool)> onChanged);
  kit::ToggleSwitch* toggle() const { return toggle_; }

 private:
  kit::ToggleSwitch* toggle_;
};

// The line under the smooth-moves row: whether window pictures are available for the glides.
class RecordingNote : public QWidget {
 public:
  explicit RecordingNote(QWidget* parent = nullptr);
  kit::TextLabel* line() const { return line_; }
  // After the text changed.
  void changed();

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  kit::TextLabel* line_;
};

// The value of a choice row: its label in the secondary colour and a small chevron.
class ChoiceValue : public QWidget {
 public:
  explicit ChoiceValue(QWidget* parent = nullptr);
  void setText(const QString& text);
  const QString& text() const;

 private:
  kit::TextLabel* label_;
};

// One tile of the appearance choice: its picture with the label below; framed in the accent while chosen,
// in the border colour while the pointer is over another tile.
class AppearanceTile : public kit::Pressable {
 public:
  AppearanceTile(Appearance value, QWidget* parent = nullptr);

  Appearance value() const { return value_; }
  void setContent(const QString& label, bool selected);
  const QString& label() const { return label_; }
  bool chosen() const { return chosen_; }
  // The frame drawn over the picture now: none, `accent` or `border`.
  std::optional<kit::Role> frame() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {80, sizeHint().height()}; }
  kit::AccessibleFacts accessibleFacts() const override;

 protected:
  void paintContent(QPainter& painter, bool hovered, bool pressed) override;
  double focusRadius() const override { return 10; }

 private:
  Appearance value_;
  QString label_;
  bool chosen_ = false;
};

// The compact language chip: a globe, the name of the interface language in force and a chevron; a tap
// opens the language choices.
class LanguagePill : public kit::Pressable {
 public:
  explicit LanguagePill(MosaroController& controller, QWidget* parent = nullptr);

  const QString& name() const { return name_; }

  QSize sizeHint() const override;
  kit::AccessibleFacts accessibleFacts() const override;

 protected:
  void paintContent(QPainter& painter, bool hovered, bool pressed) override;
  double focusRadius() const override { return height() / 2.0; }

 private:
  void refresh();

  MosaroController& controller_;
  Subscription language_;
  QString name_;
};

// The Settings page: appearance and language, windows, start-up, updates, command links, keyboard
// shortcuts and time in apps. Two columns from a page width of 700, one below it.
class SettingsView final : public PageView {
 public:
  static constexpr int kTwoColumns = 700;
  static constexpr int kSheetWidth = 560;

  explicit SettingsView(MosaroController& controller, QWidget* parent = nullptr);
  ~SettingsView() override;

  // The blocks in the page's order: Appearance, Windows, Startup, Updates, Command links, Keyboard
  // shortcuts, Time in apps.
  std::array<QWidget*, 7> blocks() const;
  bool twoColumns() const { return twoColumns_; }

  AppearanceTile* tile(Appearance value) const { return tiles_[static_cast<int>(value)]; }
  kit::SettingsRow* languageRow() const { return languageRow_; }
  SwitchRow* smoothMovesRow() const { return smoothMoves_; }
  SwitchRow* dividersRow() const { return dividers_; }
  SwitchRow* liveResizeRow() const { return liveResize_; }
  SwitchRow* gestureHintsRow() const { return gestureHints_; }
  SwitchRow* autoMeasureRow() const { return autoMeasure_; }
  kit::SettingsRow* tabBarRow() const { return tabBar_; }
  SwitchRow* autoModeRow() const { return autoMode_; }
  kit::TextLabel* recordingLine() const { return recordingLine_; }
  SwitchRow* loginRow() const { return login_; }
  kit::SettingsRow* updatesRow() const { return updates_; }
  kit::PushButton* updateButton() const { return updateButton_; }
  PageSection* linksSection() const { return links_; }
  kit::SettingsRow* commandRow() const { return command_; }
  kit::PushButton* showCommandButton() const { return showCommand_; }
  Hotkeys* hotkeys() const { return hotkeys_; }
  SwitchRow* countRow() const { return count_; }
  kit::SettingsRow* weekStatsRow() const { return weekStats_; }

  // Opens the weekly statistics sheet, as its row does.
  void openWeekStats();
  void chooseTabBar();
  void chooseLanguage();

 protected:
  int arrangementFor(int width) const override { return width >= kTwoColumns ? 2 : 1; }
  void sync() override;
  void showEvent(QShowEvent* event) override;

 private:
  void arrange(bool twoColumns);
  // Scrolls the command links into view once the page is shown and laid out.
  void revealLinks();

  bool twoColumns_ = false;
  bool arranged_ = false;
  QWidget* columns_;
  QVBoxLayout* left_;
  QVBoxLayout* right_;
  QWidget* rightColumn_;

  PageSection* appearance_;
  std::array<AppearanceTile*, 3> tiles_{};
  kit::SettingsRow* languageRow_;
  ChoiceValue* languageValue_;
  PageSection* windows_;
  SwitchRow* smoothMoves_;
  QWidget* recording_;
  kit::TextLabel* recordingLine_;
  SwitchRow* dividers_;
  SwitchRow* liveResize_;
  SwitchRow* gestureHints_;
  SwitchRow* autoMeasure_;
  kit::SettingsRow* tabBar_;
  ChoiceValue* tabBarValue_;
  SwitchRow* autoMode_;
  PageSection* startup_;
  SwitchRow* login_;
  PageSection* updatesSection_;
  kit::SettingsRow* updates_;
  kit::PushButton* updateButton_;
  PageSection* links_;
  kit::SettingsRow* command_;
  kit::PushButton* showCommand_;
  bool revealLinks_ = false;
  HostFunction<void(const char*)> revealInFileManager_{"mosaro_reveal_in_finder", lookUpHostSymbol};
  Hotkeys* hotkeys_;
  PageSection* appTime_;
  SwitchRow* count_;
  kit::SettingsRow* weekStats_;
  bool sheetOpen_ = false;
};

}  // namespace mosaro::ui
