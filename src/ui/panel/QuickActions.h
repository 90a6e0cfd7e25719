#pragma once

#include <QWidget>

#include <array>

#include "ui/kit/Glyph.h"
#include "ui/kit/Pressable.h"

namespace mosaro::ui {

// A quick action as a tile: its glyph above its label. Disabled (without a tap callback) it is drawn at
// 45 % opacity.
class MoveButton : public kit::Pressable {
 public:
  MoveButton(kit::Glyph glyph, QWidget* parent = nullptr);

  void setLabel(const QString& label);
  const QString& label() const { return label_; }
  kit::Glyph glyph() const { return glyph_; }

 protected:
  void paintContent(QPainter& painter, bool hovered, bool pressed) override;
  double focusRadius() const override { return 10; }
  void tappableChanged() override { update(); }

 private:
  kit::Glyph glyph_;
  QString label_;
};

// The six quick-action tiles in two rows of three, 6 points apart both ways, each 1.75 times as wide as
// high.
class MoveGrid : public QWidget {
 public:
  static constexpr int kGap = 6;
  static constexpr double kWidthToHeight = 1.75;

  MoveGrid(const std::array<kit::Glyph, 6>& glyphs, QWidget* parent = nullptr);

  MoveButton* button(std::size_t index) const { return buttons_[index]; }
  // The lines the longest label takes: every tile centres its glyph and label as if it had as many, so
  // that the glyphs stand in line.
  qsizetype labelRows() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override { return {332, heightForWidth(332)}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::array<MoveButton*, 6> buttons_{};
};

}  // namespace mosaro::ui
