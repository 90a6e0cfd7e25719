#pragma once

#include <QString>
#include <QWidget>

namespace mosaro::ui {

class LoopArt;

enum class PresetMode { smart, template_, draw };  // how the first preset is made
enum class Gesture { optionDrag, divider, stack };

// The pictures at the top of the onboarding pages. Each has a fixed size and follows the theme; the
// looping ones play a six-second story that stands still while the kit's animations are off. `loop()`
// gives their story's clock, for stills.

class WelcomeArt final : public QWidget {
 public:
  explicit WelcomeArt(QWidget* parent = nullptr);
  LoopArt* loop() const { return loop_; }
  // Made no wider than `width`, drawn smaller to fit.
  void fitWidth(int width);

 private:
  LoopArt* loop_;
};

// A still of the system's list of applications allowed to control the computer, the program's switch
// off and pointed out until `granted`.
class AccessArt final : public QWidget {
 public:
  explicit AccessArt(bool granted, QWidget* parent = nullptr);
  void setGranted(bool granted);
  bool granted() const { return granted_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  bool granted_;
};

class RecordArt final : public QWidget {
 public:
  explicit RecordArt(QWidget* parent = nullptr);
  LoopArt* loop() const { return loop_; }

 private:
  LoopArt* loop_;
};

class PresetArt final : public QWidget {
 public:
  explicit PresetArt(PresetMode mode, QWidget* parent = nullptr);
  // A changed mode restarts the loop at its phase.
  void setMode(PresetMode mode);
  PresetMode mode() const { return mode_; }
  LoopArt* loop() const { return loop_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PresetMode mode_;
  LoopArt* loop_;
};

class GestureArt final : public QWidget {
 public:
  explicit GestureArt(Gesture gesture, QWidget* parent = nullptr);
  Gesture gesture() const { return gesture_; }
  LoopArt* loop() const { return loop_; }
  // Made no wider than `width`, drawn smaller to fit.
  void fitWidth(int width);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Gesture gesture_;
  LoopArt* loop_;
};

// A still of the menu bar with the program's menu open; `clock` is the bar's clock text.
class MenuBarArt final : public QWidget {
 public:
  explicit MenuBarArt(QString clock, QWidget* parent = nullptr);
  void setClock(const QString& clock);
  const QString& clock() const { return clock_; }
  // Made no wider than `width` and no higher than `height`, drawn smaller to fit.
  void fitWidth(int width, int height = QWIDGETSIZE_MAX);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QString clock_;
  QSize own_;
  double scale_ = 1;
};

}  // namespace mosaro::ui
