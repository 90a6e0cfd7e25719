#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/kit/Pressable.h"


namespace mosaro {
class Layout;
}

namespace mosaro::kit {
class KitData;
class PresetDrawing;
class TextLabel;
}  // namespace mosaro::kit

namespace mosaro::ui {

class StripRow;

// One preset of the strip: its compact miniature over its name; a click selects it, a press followed by a
// move drags it.
class StripItem : public kit::Pressable {
 public:
  static constexpr int kWidth = 132;
  static constexpr int kHeight = 72;

  StripItem(kit::KitData* data, std::string presetId, StripRow* row);

  const std::string& presetId() const { return presetId_; }
  void setContent(const Layout& preset, double thumbnailWidth, bool selected, Tap onTap);
  bool isSelectedItem() const { return selected().value_or(false); }
  // While dragged, the item leaves an empty place in the row.
  void setGhost(bool ghost);
  QString name() const;

  QSize sizeHint() const override { return {kWidth, kHeight}; }
  // A button with its selected state.
  kit::AccessibleFacts accessibleFacts() const override;

 protected:
  void paintContent(QPainter& painter, bool hovered, bool pressed) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  double focusRadius() const override { return 10; }

 private:
  std::string presetId_;
  StripRow* row_;
  kit::PresetDrawing* drawing_;
  kit::TextLabel* name_;
  QPoint pressAt_;
  bool dragging_ = false;
  bool ghost_ = false;
};

// The strip's row of items, placed side by side 6 points apart, with its own drag reorder: a drag starts
// once the pointer moved past the platform's drag distance, a picture of the item (without shadow) follows
// the pointer, and the drop place changes whenever the picture's centre crosses another item's centre.
class StripRow : public QWidget {
 public:
  static constexpr int kSpacing = 6;
  // Reports a drop: the dragged preset's id, the ids the row showed (the dragged one included) and the
  // position after the drop, 0 to n - 1.
  using Dropped = std::function<void(const std::string& dragged, const std::vector<std::string>& shown, std::size_t to)>;

  explicit StripRow(QWidget* parent = nullptr);

  // The items in order; the row takes them over. Items it held before and no longer holds are deleted on a
  // later turn. A drag whose item is gone ends.
  void setItems(std::vector<StripItem*> items);
  const std::vector<StripItem*>& items() const { return items_; }
  void setOnDropped(Dropped onDropped) { onDropped_ = std::move(onDropped); }

  bool dragging() const { return dragged_ != nullptr; }
  // Where the dragged item would land now; none without a drag.
  std::optional<std::size_t> dropPlace() const;
  QWidget* floatingPicture() const { return picture_; }

  void beginDrag(StripItem* item, QPoint pointer);
  void dragTo(QPoint pointer);
  void drop();
  void cancelDrag();

  QSize sizeHint() const override;

 private:
  void place();

  std::vector<StripItem*> items_;
  Dropped onDropped_;
  StripItem* dragged_ = nullptr;
  QWidget* picture_ = nullptr;
  int grabOffset_ = 0;   // pointer x minus the picture's left edge
  std::size_t to_ = 0;   // the drop place
};

// The horizontally scrolling list of the strip, faded out over 32 points at each end beyond which more
// presets lie.
class StripFades;

class StripList : public QWidget {
 public:
  static constexpr double kFade = 32;

  explicit StripList(QWidget* parent = nullptr);

  StripRow* row() const { return row_; }
  int offset() const { return offset_; }
  int maxOffset() const;
  void scrollTo(int offset);
  // Makes the item visible, and keeps it so through changes of the list's width until the user scrolls.
  void reveal(const QWidget* item);
  // Measures the fades again; answers (left, right).
  std::pair<bool, bool> measureFades();
  std::pair<bool, bool> fades() const { return {fadeLeft_, fadeRight_}; }
  // The fade's width as a share of the list's width, 0 to 0.5.
  double fadeFraction() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void applyMask();
  void scrollToRevealed();

  StripRow* row_;
  // The fades, painted over the row in the page's colour: an opacity mask drew the whole row into a
  // picture at each paint, which with a thousand presets took most of the editor's time.
  StripFades* fades_;
  int offset_ = 0;
  // The item last revealed and the offset before it was: a reveal made at a passing width (the first
  // layout's, say) is made again from there at the next one.
  QPointer<const QWidget> revealed_;
  int revealedFrom_ = 0;
  bool fadeLeft_ = false;
  bool fadeRight_ = false;
};

// The tile that creates a preset.
class NewPresetTile : public kit::Pressable {
 public:
  explicit NewPresetTile(QWidget* parent = nullptr);
  void setLabel(const QString& label);
  QSize sizeHint() const override { return {64, 72}; }

 protected:
  void paintContent(QPainter& painter, bool hovered, bool pressed) override;
  void tappableChanged() override { update(); }
  double focusRadius() const override { return 10; }

 private:
  QString label_;
};

// Along the bottom of the preset editor: the presets under the current display tab, in list order, and
// the tile that creates one.
class PresetStrip : public QWidget {
 public:
  static constexpr int kHeight = 84;

  PresetStrip(kit::KitData* data, QWidget* parent = nullptr);

  struct Entry {
    const Layout* preset;
    double thumbnailWidth;
  };
  // Syncs the items by preset id. `onSelect` gets the id of a clicked item.
  void setContent(const std::vector<Entry>& shown, const std::optional<std::string>& selected,
                  std::function<void(const std::string&)> onSelect, StripRow::Dropped onDropped,
                  kit::Pressable::Tap onAdd);

  StripList* list() const { return list_; }
  NewPresetTile* newTile() const { return newTile_; }
  StripItem* item(const std::string& presetId) const;

 private:
  kit::KitData* data_;
  StripList* list_;
  NewPresetTile* newTile_;
  std::optional<std::string> revealed_;
};

// The width of a preset's thumbnail for a screen area of that size: 40 high, 40 to 116 wide.
double thumbnailWidth(double areaWidth, double areaHeight);

}  // namespace mosaro::ui
