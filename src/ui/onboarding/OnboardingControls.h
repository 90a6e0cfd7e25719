#pragma once

#include <QEasingCurve>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

#include "ui/kit/Accessible.h"
#include "ui/kit/Pressable.h"

class QVariantAnimation;

namespace mosaro::kit {
class TextLabel;
class ToggleSwitch;
}  // namespace mosaro::kit

// The small parts of the onboarding wizard: its easing, the step dots, the choice cards, the shortcut
// card, the waiting spinner and the launch-at-login row.
namespace mosaro::ui::onboarding {

// The wizard's one easing: a cubic Bézier with the control points (0.45, 0) and (0.2, 1).
const QEasingCurve& wizardCurve();

// A number that eases from where it stands to its target over a fixed time along the wizard's curve.
// It jumps when the kit's animations are off or its owner is not shown. `changed` runs after each step.
class EasedValue {
 public:
  EasedValue(QWidget* owner, int durationMs, double initial, std::function<void()> changed);
  ~EasedValue();
  EasedValue(const EasedValue&) = delete;
  EasedValue& operator=(const EasedValue&) = delete;

  double value() const { return value_; }
  double target() const { return to_; }
  bool running() const;
  int durationMs() const { return durationMs_; }
  void setTarget(double target);
  // Stands at `value` at once, ending a running transition.
  void jump(double value);
  // Puts a running transition `ms` after its start, as its clock would (tests and stills).
  void seek(int ms);

 private:
  void stop();
  void step(double progress);

  QWidget* owner_;
  int durationMs_;
  double from_;
  double to_;
  double value_;
  QPointer<QVariantAnimation> animation_;
  std::function<void()> changed_;
};

// The step indicator: one pill per step, 6 apart and 7 high. The current step's pill is 18 wide in the
// accent colour, earlier ones 7 wide in the secondary text colour at half opacity, later ones 7 wide in
// the track colour; widths and colours ease over 450 ms. Screen readers hear "Step N of M".
class Dots final : public QWidget, public kit::AccessibleWidget {
 public:
  static constexpr int kDurationMs = 450;
  static constexpr double kCurrentWidth = 18;
  static constexpr double kOtherWidth = 7;

  Dots(int count, int index, QWidget* parent = nullptr);

  int count() const { return count_; }
  int index() const { return index_; }
  void setIndex(int index);
  // The width of pill `i` as painted now.
  double pillWidth(int i) const;
  // Its colour as painted now.
  QColor pillColor(int i) const;
  EasedValue& transition() { return progress_; }

  QSize sizeHint() const override;
  kit::AccessibleFacts accessibleFacts() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // How much pill `i` is current, earlier and later, in that order; the three add up to 1.
  using Mix = std::array<double, 3>;
  Mix mixOf(int i) const;
  Mix targetMix(int i) const;

  int count_;
  int index_;
  std::vector<Mix> from_;
  EasedValue progress_;
};

// A selectable card with a title over a subtitle. Selected: a soft accent fill in a 2-point accent
// border; otherwise the sunken fill in a thin border, with one point more of inner space so that the
// text stands still when the border changes.
class Choice final : public kit::Pressable {
 public:
  Choice(const QString& title, const QString& subtitle, bool selected, Tap onTap, QWidget* parent = nullptr);

  void setTexts(const QString& title, const QString& subtitle);
  void setChosen(bool selected);
  bool chosen() const { return chosen_; }
  kit::AccessibleFacts accessibleFacts() const override;

 protected:
  void paintContent(QPainter& painter, bool hovered, bool pressed) override;
  double focusRadius() const override { return 12; }
  // Inside the accent outline of the chosen card.
  double focusInset() const override { return chosen_ ? 3 : 0; }

 private:
  kit::TextLabel* title_;
  kit::TextLabel* subtitle_;
  bool chosen_;
};

// The card of the last page: three fixed shortcuts, each a label with its key caps.
class Shortcuts final : public QWidget {
 public:
  static constexpr int kWidth = 380;

  explicit Shortcuts(QWidget* parent = nullptr);
  // Takes the labels of the current language, and says under a row when another program holds its keys
  // (`refused`: labels of the refused hot keys, "Ctrl+Alt+←").
  void relabel(const std::vector<std::string>& refused = {});
  // The note under a row; hidden while nothing is refused.
  kit::TextLabel* takenNote(std::size_t row) const { return taken_.at(row); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::array<kit::TextLabel*, 3> labels_{};
  std::array<kit::TextLabel*, 3> taken_{};
};

// A small circular progress spinner: an accent arc turning on its track. It stands still while the
// kit's animations are off.
class Spinner final : public QWidget {
 public:
  explicit Spinner(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {16, 16}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void refresh();
  QPointer<QVariantAnimation> turn_;
  double angle_ = 0;
};

// The launch-at-login row: a rounded sunken box with its label and a switch. A tap anywhere on it flips
// the value, as the switch does; screen readers hear one toggled control.
class LaunchRow final : public kit::Pressable {
 public:
  using Changed = std::function<void(bool)>;
  LaunchRow(bool value, Changed changed, QWidget* parent = nullptr);

  void setValue(bool value);
  bool value() const { return value_; }
  void setLabel(const QString& label);
  kit::ToggleSwitch* toggle() const { return toggle_; }
  kit::AccessibleFacts accessibleFacts() const override;

 protected:
  void paintContent(QPainter& painter, bool hovered, bool pressed) override;
  double focusRadius() const override { return 10; }

 private:
  kit::TextLabel* label_;
  kit::ToggleSwitch* toggle_;
  Changed changed_;
  bool value_;
};

}  // namespace mosaro::ui::onboarding
