#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "ui/kit/Glyph.h"

namespace mosaro::kit {

class Segment;

// The untyped body of SegmentedChoice: segments addressed by index.
class SegmentedChoiceBase : public QWidget {
  Q_OBJECT

 public:
  struct Item {
    QString label;
    std::optional<Glyph> glyph;
    bool operator==(const Item&) const = default;
  };

  explicit SegmentedChoiceBase(QWidget* parent = nullptr);

  // Segments are kept and relabelled in place while their count stays the same.
  void setSegmentItems(std::vector<Item> items);
  // None selects no segment.
  void setSelectedIndex(std::optional<std::size_t> index);
  std::optional<std::size_t> selectedIndex() const { return selected_; }
  // None makes every segment inert.
  void setOnPick(std::function<void(std::size_t)> onPick);
  // The segments share the full width equally; otherwise each takes what it needs.
  void setExpand(bool expand);

  std::size_t segmentCount() const { return segments_.size(); }
  // The segment widget at `index`, for tests and tooltips.
  QWidget* segmentAt(std::size_t index) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void relayout();
  void refreshTaps();

  std::vector<Segment*> segments_;
  std::vector<Item> items_;
  std::optional<std::size_t> selected_;
  std::function<void(std::size_t)> onPick_;
  bool expand_ = false;
};

// A row of segments in a track, one per (value, label) item; the segment whose value equals `value` is
// selected and has no tap action, any other reports its value through `onChanged`. The value changes
// only when the caller sets it.
template <class T>
class SegmentedChoice : public SegmentedChoiceBase {
 public:
  using Items = std::vector<std::pair<T, QString>>;
  using Changed = std::function<void(const T&)>;
  using GlyphOf = std::function<std::optional<Glyph>(const T&)>;

  SegmentedChoice(Items items, std::optional<T> value, Changed onChanged = {}, bool expand = false,
                  GlyphOf glyphOf = {}, QWidget* parent = nullptr)
      : SegmentedChoiceBase(parent), items_(std::move(items)), value_(std::move(value)), glyphOf_(std::move(glyphOf)) {
    setExpand(expand);
    setOnChanged(std::move(onChanged));
    sync();
  }

  void setItems(Items items) {
    items_ = std::move(items);
    sync();
  }
  void setValue(std::optional<T> value) {
    value_ = std::move(value);
    sync();
  }
  const std::optional<T>& value() const { return value_; }
  void setGlyphOf(GlyphOf glyphOf) {
    glyphOf_ = std::move(glyphOf);
    sync();
  }
  void setOnChanged(Changed onChanged) {
    onChanged_ = std::move(onChanged);
    if (!onChanged_) {
      setOnPick({});
      return;
    }
    setOnPick([this](std::size_t index) {
      if (index >= items_.size()) return;
      const Changed callback = onChanged_;
      const T picked = items_[index].first;
      callback(picked);
    });
  }

 private:
  void sync() {
    std::vector<Item> shown;
    std::optional<std::size_t> selected;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      shown.push_back({items_[i].second, glyphOf_ ? glyphOf_(items_[i].first) : std::nullopt});
      if (!selected && value_ && items_[i].first == *value_) selected = i;
    }
    setSegmentItems(std::move(shown));
    setSelectedIndex(selected);
  }

  Items items_;
  std::optional<T> value_;
  Changed onChanged_;
  GlyphOf glyphOf_;
};

}  // namespace mosaro::kit
