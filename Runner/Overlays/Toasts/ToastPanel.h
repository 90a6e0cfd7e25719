#pragma once

#include <QPointer>

#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Overlays/FloatingPanel.h"
#include "Overlays/Toasts/CardLayout.h"
#include "Overlays/Toasts/ToastCard.h"
#include "common/Timer.h"

class QAbstractButton;

namespace mosaro::host {

class CardButton;
class CardFace;
class OptionList;
class TickBox;
class TimerBar;

// The panel of one toast: its card, where it hangs, the desktop it keeps to and its count-down, which
// pauses while the pointer rests on the card. A press, a chosen option or the close button calls
// `pressed` with the id to report; once retired (hidden) it reports nothing more. A card with options
// keeps within `mostHeight`, its screen's room. Main thread.
class ToastPanel final : public FloatingPanel {
 public:
  static constexpr double kLeast = 1.5;  // a count-down never runs for less

  ToastPanel(std::shared_ptr<platform::Platform> platform, const ToastCard& card, bool timed,
             std::function<void(const std::string& buttonId)> pressed, const TextMeasure& measure = TextMeasure(),
             double mostHeight = std::numeric_limits<double>::infinity());
  ~ToastPanel() override;

  // Centres the panel 52 points under the top of `anchor` (global top-left), kept 8 inside the visible
  // frame of the screen it lands on. The panel then stays where it is.
  void placeOver(const platform::Rect& anchor);
  bool anchored() const { return anchored_; }
  // Hangs the panel from `edge` (bottom-left coordinates), else 6 under the tray icon or the top of the
  // visible frame; over a tray icon in the lower half of its screen the panel stands on `edge`, else 6
  // above the icon. Answers the edge for the next panel of the stack, 8 further on (0 without screens,
  // leaving the panel where it is).
  double hang(std::optional<double> edge, const std::optional<platform::Rect>& trayIcon);
  // Pins the panel to the desktop shown now on its screen, else shows it on every desktop.
  void stayOnShownDesktop();
  // The desktop the panel was pinned to.
  const std::optional<std::string>& desktop() const { return desktop_; }

  // Starts counting `seconds` down; `expired` runs when it ends with the pointer off the panel.
  void startCountDown(double seconds, std::function<void()> expired);
  // Runs the count-down from what is left (at least 1.5 s); nothing while one runs or after cancelTimer.
  void count();
  // Pauses a running count-down.
  void hold();
  // Ends the count-down for good.
  void cancelTimer();
  bool counting() const { return deadline_.has_value(); }
  double left() const { return left_; }
  double total() const { return total_; }

  // A button of the card was pressed.
  void tapped(QAbstractButton* button);
  // From now on the panel takes no input and reports nothing.
  void retire();
  bool retired() const { return retired_; }

  // The card's parts.
  CardFace* face() const { return face_; }
  const std::vector<CardButton*>& buttons() const { return buttons_; }
  CardButton* closeButton() const { return close_; }
  TickBox* tickBox() const { return check_ ? check_->second : nullptr; }
  OptionList* optionList() const { return options_; }
  TimerBar* bar() const { return bar_; }
  const CardLayout& layout() const { return layout_; }

 protected:
  QRegion paintedShape() const override;
  void appearanceChanged() override;

 private:
  void expiry();
  bool pointerInside();
  void moveTo(double x, double y, double screenHeight);

  std::function<void(const std::string&)> pressed_;
  std::map<QAbstractButton*, std::string> buttonIds_;
  std::optional<std::pair<std::string, TickBox*>> check_;
  TimerBar* bar_ = nullptr;
  bool anchored_ = false;
  Timer timer_;
  double total_ = 0, left_ = 0;
  std::optional<MonoTime> deadline_;
  std::function<void()> expired_;
  std::optional<std::string> desktop_;
  bool retired_ = false;

  CardLayout layout_;
  CardFace* face_ = nullptr;
  CardButton* close_ = nullptr;
  OptionList* options_ = nullptr;
  std::vector<CardButton*> buttons_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mosaro::host
