#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/DisplayMode.h"
#include "model/ScreenInfo.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SettingsRow.h"
#include "ui/kit/TextLabel.h"
#include "ui/pages/PageView.h"
#include "ui/views/KeyedChildren.h"

class QBoxLayout;

namespace mosaro::kit {
class GlyphIcon;
class GroupTitle;
class PushButton;
class SettingsGroup;
class SettingsRow;
class Shortcut;
class TextLabel;
}  // namespace mosaro::kit

namespace mosaro::ui {

class SwitchRow;

// One display of the screens picture.
struct ScreenItem {
  enum class Kind { connected, switchedOff, disconnected };
  Kind kind = Kind::connected;
  double width = 0;  // of the picture
  double height = 0;
  bool main = false;  // drawn with the main screen's frame and badge
  std::string name;
  std::string caption;
  double opacity = 1;
  bool operator==(const ScreenItem&) const = default;
};

// The screens picture's items, left to right: the connected screens (main, other monitors, built-in), the
// built-in display while it is switched off, then the remembered monitors not connected (smaller and
// faded). Widths follow the screens' widths, the widest 360, none under 110; a display of unknown size is
// drawn at 16:10.
std::vector<ScreenItem> screenItems(const MosaroController& controller);

// "1920 × 1080".
std::string sizeText(double width, double height);
// The key that tells a mode's size apart: "1920×1080", and "hi" after it for a HiDPI mode.
std::string modeSizeKey(const DisplayMode& mode);

// The screens picture on its card, scaled down as a whole when wider than the page.
class ScreensPicture : public QWidget {
 public:
  explicit ScreensPicture(QWidget* parent = nullptr);
  void setItems(std::vector<ScreenItem> items);
  const std::vector<ScreenItem>& items() const { return items_; }
  // The scale the row is drawn at: 1, or less when it does not fit.
  double scale() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {100, 80}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double itemWidth(const ScreenItem& item) const;
  double rowWidth() const;
  double rowHeight() const;

  std::vector<ScreenItem> items_;
};

// A field showing a mode's label; with more than one item it shows a chevron and opens the choices.
class ModeField : public kit::Pressable {
 public:
  using Items = std::vector<std::pair<std::string, QString>>;
  explicit ModeField(QWidget* parent = nullptr);

  void setContent(const QString& label, Items items, std::string selected, std::function<void(const std::string&)> onPick);
  const QString& label() const { return label_; }
  const Items& items() const { return items_; }
  // Opens the menu as a tap does.
  void open();

  QSize sizeHint() const override;
  kit::AccessibleFacts accessibleFacts() const override;

 protected:
  void paintContent(QPainter& painter, bool hovered, bool pressed) override;

 private:
  QString label_;
  Items items_;
  std::string selected_;
  std::function<void(const std::string&)> onPick_;
};

// The mode fields of one connected monitor.
class MonitorBlock : public QWidget {
 public:
  explicit MonitorBlock(QWidget* parent = nullptr);
  void setContent(MosaroController& controller, const ScreenInfo& screen, const std::function<void(std::function<void()>)>& guard);

  ModeField* resolution() const { return resolution_; }
  // Null while the refresh rate row is not shown.
  ModeField* refreshRate() const { return rateField_.data(); }
  kit::SettingsRow* resolutionRow() const { return resolutionRow_; }

 private:
  kit::GroupTitle* title_;
  kit::SettingsGroup* group_;
  kit::SettingsRow* resolutionRow_;
  ModeField* resolution_;
  QPointer<kit::SettingsRow> rateRow_;
  QPointer<ModeField> rateField_;
};

// The Displays page: the screens picture, the built-in display's rules and the connected monitors' modes.
// Side by side from a page width of 640.
class DisplaysView final : public PageView {
 public:
  static constexpr int kTwoColumns = 640;

  explicit DisplaysView(MosaroController& controller, QWidget* parent = nullptr);
  ~DisplaysView() override;

  ScreensPicture* picture() const { return picture_; }
  QWidget* builtInSection() const { return builtIn_; }
  QWidget* monitorsColumn() const { return monitorsColumn_; }
  bool twoColumns() const { return twoColumns_; }
  // The switch row of a remembered monitor; null without one.
  SwitchRow* laptopOffRow(const std::string& uuid) const;
  // The still-on banner; null while it is not shown.
  QWidget* banner() const { return banner_.data(); }
  kit::PushButton* applyNowButton() const { return applyNow_.data(); }
  kit::SettingsRow* newMonitorRow() const { return newMonitor_.data(); }
  kit::SettingsRow* toggleByHandRow() const { return toggleByHand_; }
  kit::TextLabel* statusText() const { return status_; }
  MonitorBlock* monitor(const std::string& uuid) const { return monitors_->find(uuid); }
  SwitchRow* restoreRow() const { return restore_; }

 protected:
  int arrangementFor(int width) const override { return width >= kTwoColumns ? 2 : 1; }
  void sync() override;

 private:
  void syncBuiltIn();
  void syncMonitors();

  bool twoColumns_ = false;
  ScreensPicture* picture_;
  QBoxLayout* columns_;
  QWidget* builtIn_;
  kit::GroupTitle* builtInTitle_;
  kit::SettingsGroup* builtInGroup_;
  std::map<std::string, QPointer<SwitchRow>> laptopRows_;
  QPointer<QWidget> banner_;
  QPointer<kit::TextLabel> bannerText_;
  QPointer<kit::PushButton> applyNow_;
  QPointer<kit::SettingsRow> newMonitor_;
  kit::SettingsRow* toggleByHand_;
  kit::Shortcut* toggleCaps_;
  kit::TextLabel* toggleNone_;
  kit::TextLabel* safety_;
  kit::GlyphIcon* safetyInfo_;
  kit::TextLabel* status_;
  QWidget* monitorsColumn_;
  std::unique_ptr<KeyedChildren<MonitorBlock>> monitors_;
  kit::GroupTitle* connectTitle_;
  SwitchRow* restore_;
};

}  // namespace mosaro::ui
