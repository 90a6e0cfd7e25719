#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "ui/kit/Glyph.h"
#include "ui/kit/PresetDrawing.h"
#include "ui/kit/Pressable.h"

namespace mosaro::kit {
class GlyphIcon;
class TextLabel;
class ToggleSwitch;
}  // namespace mosaro::kit

namespace mosaro::ui {

class PresetName;
enum class DraftMark;

// A screen's preset drawn as large as the card allows: as high as its width times the screen's proportion,
// kept within 80 to 200 points; a tap, or Space while it has the keyboard focus, opens the preset in the editor.
class Miniature : public kit::PresetDrawing, public kit::AccessibleWidget {
 public:
  Miniature(kit::KitData* data, QWidget* parent = nullptr);

  // `aspect` is the screen area's height over its width.
  void setAspect(double aspect);
  void setOnTap(std::function<void()> onTap);
  // Focus reached from the keyboard: the only focus that draws a ring.
  bool showsFocusRing() const { return keyboardFocus_ && hasFocus() && onTap_; }
  // The name assistive technologies read: the preset's, which the panel writes under the picture.
  void setAccessibleLabel(const QString& label) { label_ = label; }

  // A button named by its preset while it opens the preset; a plain picture without a tap.
  kit::AccessibleFacts accessibleFacts() const override;
  void accessiblePress() override;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  double aspect_ = 875.0 / 1440.0;
  std::function<void()> onTap_;
  QString label_;
  bool pressed_ = false;
  bool keyboardFocus_ = false;
};

// A screen's detail text (its resolution); with a tap callback it also shows a small chevron and opens the
// resolution menu.
class DetailButton : public kit::Pressable {
 public:
  explicit DetailButton(QWidget* parent = nullptr);

  void setText(const QString& text);
  const QString& text() const { return text_; }
  QSize sizeHint() const override;

 protected:
  void paintContent(QPainter& painter, bool hovered, bool pressed) override;
  void tappableChanged() override { updateGeometry(); }

 private:
  QString text_;
};

// Glyph, name, detail and an optional switch in one line.
class ScreenCaption : public QWidget {
 public:
  explicit ScreenCaption(QWidget* parent = nullptr);

  struct Switch {
    bool value = false;
    QString label;
    std::function<void(bool)> onChanged;  // none: the switch does nothing
  };
  // `onDetail` makes the detail open the resolution menu.
  void setContent(kit::Glyph glyph, const QString& name, const QString& detail, kit::Pressable::Tap onDetail,
              std::optional<Switch> toggle);

  DetailButton* detail() const { return detail_; }
  kit::ToggleSwitch* toggle() const { return switch_; }
  kit::TextLabel* name() const { return name_; }

 private:
  kit::GlyphIcon* glyph_;
  kit::TextLabel* name_;
  DetailButton* detail_;
  kit::ToggleSwitch* switch_;
};

// One screen: the miniature of its active preset, its caption and the preset's name, or the caption and
// the no-preset text.
class ScreenRow : public QWidget {
 public:
  ScreenRow(kit::KitData* data, QWidget* parent = nullptr);

  ScreenCaption* caption() const { return caption_; }
  Miniature* miniature() const { return miniature_; }
  PresetName* presetName() const { return presetName_; }
  kit::TextLabel* noPreset() const { return noPreset_; }

  // Without a preset, only the caption and the no-preset text show.
  void showPreset(const Layout* preset, double aspect, DraftMark draft, std::function<void()> onOpen,
                  kit::Pressable::Tap onKeep, kit::Pressable::Tap onRevert);

 private:
  Miniature* miniature_;
  QWidget* gap_;
  ScreenCaption* caption_;
  PresetName* presetName_;
  kit::TextLabel* noPreset_;
};

}  // namespace mosaro::ui
