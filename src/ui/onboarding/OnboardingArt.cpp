#include "ui/onboarding/OnboardingArt.h"

#include <utility>

namespace mosaro::ui {

WelcomeArt::WelcomeArt(QWidget* parent) : QWidget(parent) { setFixedSize(560, 196); }
void WelcomeArt::paintEvent(QPaintEvent*) {}

AccessArt::AccessArt(bool granted, QWidget* parent) : QWidget(parent), granted_(granted) {
  setFixedSize(420, 156);
}
void AccessArt::setGranted(bool granted) {
  if (granted_ == granted) return;
  granted_ = granted;
  update();
}
void AccessArt::paintEvent(QPaintEvent*) {}

RecordArt::RecordArt(QWidget* parent) : QWidget(parent) { setFixedSize(400, 132); }
void RecordArt::paintEvent(QPaintEvent*) {}

PresetArt::PresetArt(PresetMode mode, QWidget* parent) : QWidget(parent), mode_(mode) {
  setFixedSize(340, 134);
}
void PresetArt::setMode(PresetMode mode) {
  if (mode_ == mode) return;
  mode_ = mode;
  update();
}
void PresetArt::paintEvent(QPaintEvent*) {}

GestureArt::GestureArt(Gesture gesture, QWidget* parent) : QWidget(parent), gesture_(gesture) {
  setFixedSize(170, 100);
}
void GestureArt::paintEvent(QPaintEvent*) {}

MenuBarArt::MenuBarArt(QString clock, QWidget* parent) : QWidget(parent), clock_(std::move(clock)) {
  setFixedSize(480, 150);
}
void MenuBarArt::setClock(const QString& clock) {
  if (clock_ == clock) return;
  clock_ = clock;
  update();
}
void MenuBarArt::paintEvent(QPaintEvent*) {}

}  // namespace mosaro::ui
