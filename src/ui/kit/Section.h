#pragma once

#include <QWidget>

#include <memory>

#include "ui/kit/Pressable.h"

namespace mosaro::kit {

class PushButton;
class TextLabel;
class WidgetSlot;

// An inspector section: 18 points of space, a 24-point heading row with the title in upper case (and
// an optional trailing button at its right end), 6 points, then the content at full width. Content and
// button belong to the section once given; replacing one deletes the previous one on a later turn.
class Section : public QWidget {
  Q_OBJECT

 public:
  explicit Section(const QString& title = {}, QWidget* content = nullptr, PushButton* trailing = nullptr,
                   QWidget* parent = nullptr);
  ~Section() override;

  void setTitle(const QString& title);
  QString title() const;
  void setContent(QWidget* content);
  QWidget* content() const;
  void setTrailing(PushButton* trailing);

 private:
  QString title_;
  TextLabel* heading_;
  std::unique_ptr<WidgetSlot> trailing_;
  std::unique_ptr<WidgetSlot> content_;
};

// A text link: its label in 11-point semibold accent text; a click calls the callback.
class Link : public Pressable {
  Q_OBJECT

 public:
  explicit Link(const QString& label = {}, Tap onTap = {}, QWidget* parent = nullptr);

  void setLabel(const QString& label);
  const QString& label() const { return label_; }

  QSize sizeHint() const override;
  // Laid out narrower than its one line, the label wraps at words.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  AccessibleFacts accessibleFacts() const override;

 protected:
  void paintContent(QPainter& painter, bool hovered, bool pressed) override;
  double focusRadius() const override { return 3; }

 private:
  QString label_;
};

}  // namespace mosaro::kit
