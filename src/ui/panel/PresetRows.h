#pragma once

#include <QWidget>

#include <optional>

#include "ui/kit/Pressable.h"

namespace mosaro {
class Layout;
}

namespace mosaro::kit {
class KitData;
class Pill;
class PresetDrawing;
class PushButton;
class Shortcut;
class TextLabel;
}  // namespace mosaro::kit

namespace mosaro::ui {

// What the panel shows of a preset's draft.
enum class DraftMark { none, changed, isNew };

// A preset's name and, while it has a draft, a pill and the keep and revert buttons.
class PresetName : public QWidget {
 public:
  explicit PresetName(bool bold, QWidget* parent = nullptr);

  // `onKeep` and `onRevert` may be none: the buttons then do nothing.
  void setContent(const QString& name, DraftMark draft, kit::Pressable::Tap onKeep, kit::Pressable::Tap onRevert);

  kit::TextLabel* name() const { return name_; }
  kit::PushButton* keepButton() const { return keep_; }
  kit::PushButton* revertButton() const { return revert_; }
  kit::Pill* pill() const { return pill_; }

 protected:
  // A press on the keep or revert button is theirs even while they do nothing: it never reaches the row.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool onDraftButton(QPointF at) const;

  kit::TextLabel* name_;
  kit::Pill* pill_;
  kit::PushButton* keep_;
  kit::PushButton* revert_;
};

// One preset that is not active: its miniature, its name and its hot key; a tap applies it.
class PresetRow : public kit::Pressable {
 public:
  PresetRow(kit::KitData* data, QWidget* parent = nullptr);

  // `hotkey` is the hot key text, empty for none; `divider` draws a line along the row's top; `keysNote`,
  // when set, says that another program holds the hot key.
  void setContent(const Layout& preset, const QString& hotkey, DraftMark draft, bool divider, Tap onTap, Tap onKeep,
              Tap onRevert, const QString& keysNote = {});

  PresetName* presetName() const { return name_; }
  kit::Shortcut* shortcut() const { return keys_; }
  QSize sizeHint() const override { return {200, 44}; }

 protected:
  void paintContent(QPainter& painter, bool hovered, bool pressed) override;

 private:
  kit::PresetDrawing* drawing_;
  PresetName* name_;
  kit::Shortcut* keys_;
  bool divider_ = false;
};

// The row that opens the editor's preset list, with the number of presets.
class AllPresetsRow : public kit::Pressable {
 public:
  explicit AllPresetsRow(QWidget* parent = nullptr);

  void setContent(const QString& label, int count, Tap onTap);
  QSize sizeHint() const override { return {200, 36}; }

 protected:
  void paintContent(QPainter& painter, bool hovered, bool pressed) override;

 private:
  kit::TextLabel* label_;
  kit::TextLabel* count_;
};

// The hover tint of the panel's rows.
void paintRowHover(QPainter& painter, const QRectF& rect);
// A thin line along the top of a row.
void paintRowDivider(QPainter& painter, const QWidget* row);

}  // namespace mosaro::ui
