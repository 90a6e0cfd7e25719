#pragma once

#include "ui/views/ControllerView.h"

class QScrollArea;
class QVBoxLayout;

namespace mosaro::kit {
class TextLabel;
}

namespace mosaro::ui {

// An editor page: one scrolling list on the page background. The page's width (its own, not the
// window's) picks its arrangement: whenever the arrangement for the new width differs, a sync is
// requested.
class PageView : public ControllerView {
 public:
  static constexpr int kPadding = 24;
  static constexpr int kBlockGap = 22;
  // Room kept right of the bar: the editor window takes presses within 6 points of its edges to resize
  // itself, and the thin bar would otherwise lie mostly inside that strip, its thumb out of reach.
  static constexpr int kEdgeClearance = 6;

  PageView(MosaroController& controller, QWidget* parent);

  QWidget* content() const { return content_; }
  QVBoxLayout* column() const { return column_; }
  QScrollArea* scrollArea() const { return scroll_; }
  // The width the blocks share: the page's width less its padding.
  int innerWidth() const;

 protected:
  // A number naming the arrangement for a page `width` wide.
  virtual int arrangementFor(int width) const {
    (void)width;
    return 0;
  }
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QScrollArea* scroll_;
  QWidget* content_;
  QVBoxLayout* column_;
  int arrangement_ = -1;
};

// A note in the secondary text colour that wraps over as many lines as it needs.
kit::TextLabel* noteLabel(QWidget* parent, double size = 12);

// Lets a settings row or group take the height its wrapped notes need at the width it is given: the
// kit fixes their height at their size hint, which measures notes on one line.
QWidget* followsNotes(QWidget* widget);

// A fixed vertical gap for a box layout.
QWidget* verticalGap(int height, QWidget* parent);

}  // namespace mosaro::ui
