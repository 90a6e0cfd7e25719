#pragma once

#include "ui/kit/Glyph.h"
#include "ui/kit/Pressable.h"

namespace mosaro::kit {

// An item of the editor's rail: a column 62 wide with an 18-point glyph over an 11-point label that
// fades out when too long. Selected: `accentSoft` fill and `accentText`; otherwise `textSecondary` with a
// faint fill while hovered. Reported as a selectable item.
class RailItem : public Pressable {
  Q_OBJECT

 public:
  RailItem(const QString& label, Glyph icon, bool selected, Tap onTap, QWidget* parent = nullptr);

  void setLabel(const QString& label);
  const QString& label() const { return label_; }
  void setIcon(Glyph icon);
  void setSelectedItem(bool selected) { setSelected(selected); }

  QSize sizeHint() const override;
  AccessibleFacts accessibleFacts() const override;

 protected:
  void paintContent(QPainter& painter, bool hovered, bool pressed) override;
  double focusRadius() const override { return 10; }

 private:
  QString label_;
  Glyph icon_;
};

}  // namespace mosaro::kit
