#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "ui/kit/Pressable.h"

class QBoxLayout;
class QVBoxLayout;

namespace mosaro::kit {
class PushButton;
class TextLabel;
class WidgetSlot;
}  // namespace mosaro::kit

namespace mosaro::ui {

// The panel's card colour: the palette's surface, translucent where the system draws glass behind.
QColor panelCardColor();
// Sets a widget's tooltip only when it changes.
void setTip(QWidget* widget, const QString& tip);

// A rounded card (corner radius 12) that clips its content; filled with the panel's card colour, or with
// the soft accent for notices.
class Card : public QWidget {
 public:
  enum class Fill { panel, accentSoft };

  explicit Card(Fill fill = Fill::panel, QWidget* parent = nullptr);
  QVBoxLayout* body() const { return body_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Fill fill_;
  QVBoxLayout* body_;
};

// One piece of the panel's column with its space above it; hiding it hides the space too.
class Spaced : public QWidget {
 public:
  Spaced(int gapAbove, QWidget* piece, QWidget* parent = nullptr);
  QWidget* piece() const { return piece_; }

 private:
  QWidget* piece_;
};

// A one-point line in the border colour.
class Rule : public QWidget {
 public:
  explicit Rule(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {0, 1}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A section caption in upper case, with a trailing element at its right end.
class SectionLabel : public QWidget {
 public:
  explicit SectionLabel(QWidget* parent = nullptr);
  ~SectionLabel() override;

  void setText(const QString& text);
  // The trailing element belongs to the label from then on.
  void setTrailing(QWidget* trailing);
  QWidget* trailing() const;

 private:
  kit::TextLabel* caption_;
  std::unique_ptr<kit::WidgetSlot> trailing_;
};

// A notice: a soft accent card with a title and a note on the left and one primary button on the right.
class Notice : public Card {
 public:
  explicit Notice(QWidget* parent = nullptr);

  void setContent(const QString& title, const QString& note, const QString& button, kit::Pressable::Tap onPressed);
  kit::PushButton* button() const { return button_; }

 private:
  kit::TextLabel* title_;
  kit::TextLabel* note_;
  kit::PushButton* button_;
};

// The application's mark as the panel's header shows it: 22 points, drawn in place.
class Logo : public QWidget {
 public:
  explicit Logo(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {22, 22}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace mosaro::ui
