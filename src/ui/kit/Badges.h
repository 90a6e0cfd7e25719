#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

#include "ui/kit/Accessible.h"

namespace mosaro::kit {

class TextLabel;
class WidgetSlot;

// A small label on a soft accent fill: 11-point semibold accent text, corner radius 9.
class Pill : public QWidget, public AccessibleWidget {
  Q_OBJECT

 public:
  explicit Pill(const QString& text = {}, QWidget* parent = nullptr);

  void setText(const QString& text);
  const QString& text() const { return text_; }

  QSize sizeHint() const override;
  AccessibleFacts accessibleFacts() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

// A row of key caps, 4 points apart, one per text. Read to accessibility as the texts joined by spaces.
class Shortcut : public QWidget, public AccessibleWidget {
  Q_OBJECT

 public:
  explicit Shortcut(const QStringList& caps = {}, QWidget* parent = nullptr);

  void setCaps(const QStringList& caps);
  const QStringList& caps() const { return caps_; }
  // Says that the keys do not work (another program holds them): the caps turn to the danger colour and
  // accessibility reads the note after them. Empty: the keys work.
  void setNote(const QString& note);
  const QString& note() const { return note_; }

  QSize sizeHint() const override;
  AccessibleFacts accessibleFacts() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QStringList caps_;
  QString note_;
};

// A placeholder: a dashed rounded outline (dash 4, gap 3, 1.5 points wide, `textTertiary`) around a
// centred child. Repaints only when its radius or colour changes. The child belongs to the box.
class DashedBox : public QWidget {
  Q_OBJECT

 public:
  explicit DashedBox(double radius = 10, QWidget* child = nullptr, QWidget* parent = nullptr);
  ~DashedBox() override;

  void setRadius(double radius);
  double radius() const { return radius_; }
  void setChild(QWidget* child);
  // A centred text child in the box's default text style (13 points, `textSecondary`).
  void setText(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double radius_;
  std::unique_ptr<WidgetSlot> child_;
};

}  // namespace mosaro::kit
