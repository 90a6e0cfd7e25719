#pragma once

#include <QString>
#include <QWidget>

namespace mosaro::ui {

enum class PresetMode { smart, template_, draw };  // how the first preset is made
enum class Gesture { optionDrag, divider, stack };

// The pictures at the top of the onboarding pages. Each has a fixed size and follows the theme; the
// looping ones stand still while motion is reduced.

class WelcomeArt final : public QWidget {
 public:
  explicit WelcomeArt(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class AccessArt final : public QWidget {
 public:
  explicit AccessArt(bool granted, QWidget* parent = nullptr);
  void setGranted(bool granted);
  bool granted() const { return granted_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool granted_;
};

class RecordArt final : public QWidget {
 public:
  explicit RecordArt(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class PresetArt final : public QWidget {
 public:
  explicit PresetArt(PresetMode mode, QWidget* parent = nullptr);
  // A changed mode restarts the loop at its phase.
  void setMode(PresetMode mode);
  PresetMode mode() const { return mode_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PresetMode mode_;
};

class GestureArt final : public QWidget {
 public:
  explicit GestureArt(Gesture gesture, QWidget* parent = nullptr);
  Gesture gesture() const { return gesture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Gesture gesture_;
};

class MenuBarArt final : public QWidget {
 public:
  explicit MenuBarArt(QString clock, QWidget* parent = nullptr);
  void setClock(const QString& clock);
  const QString& clock() const { return clock_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString clock_;
};

}  // namespace mosaro::ui
