#pragma once

#include <optional>

#include "ui/kit/Glyph.h"
#include "ui/kit/Palette.h"
#include "ui/kit/Pressable.h"

namespace mosaro::kit {

enum class ButtonKind { primary, soft, secondary, plain, quiet, danger };

// A button with a label and an optional glyph: 34 high (28 compact), as wide as its content or, with
// `expand`, as wide as it is given. Without a callback it is drawn at 40 % opacity and does nothing.
class PushButton : public Pressable {
  Q_OBJECT

 public:
  explicit PushButton(const QString& label = {}, Tap onPressed = {}, ButtonKind kind = ButtonKind::primary,
                      QWidget* parent = nullptr);

  void setLabel(const QString& label);
  const QString& label() const { return label_; }
  void setOnPressed(Tap onPressed) { setOnTap(std::move(onPressed)); }
  void setKind(ButtonKind kind);
  ButtonKind kind() const { return kind_; }
  void setCompact(bool compact);
  bool compact() const { return compact_; }
  void setGlyph(std::optional<Glyph> glyph);
  void setExpand(bool expand);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  AccessibleFacts accessibleFacts() const override;

 protected:
  void paintContent(QPainter& painter, bool hovered, bool pressed) override;
  double focusRadius() const override { return radius(); }
  double radius() const { return compact_ ? 8 : 9; }
  double sideInset() const;
  // A fill laid under the button whatever its kind (the gray button's track).
  void setUnderlay(std::optional<Role> role);

 private:
  QString label_;
  ButtonKind kind_;
  bool compact_ = false;
  bool expand_ = false;
  std::optional<Glyph> glyph_;
  std::optional<Role> underlay_;
};

}  // namespace mosaro::kit
