#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "ui/kit/Pressable.h"

class QHBoxLayout;
class QVBoxLayout;

namespace mosaro::kit {

class TextLabel;
class WidgetSlot;

// A row of a settings list: the title, an optional note under it and an optional view under both, then
// an optional trailing view at the right end. With a tap callback the whole row is pressable and tinted
// while hovered. Accessibility reads it as one node (title, note, and the trailing switch's state).
// Views given to it belong to it; replacing one deletes the previous one on a later turn.
class SettingsRow : public Pressable {
  Q_OBJECT

 public:
  explicit SettingsRow(const QString& title = {}, QWidget* parent = nullptr);
  ~SettingsRow() override;

  void setTitle(const QString& title);
  const QString& title() const { return title_; }
  // The title wraps onto as many lines as it needs unless limited here (0: no limit); a cut title ends
  // with an ellipsis.
  void setTitleLines(int lines);
  // Empty for none.
  void setNote(const QString& note);
  void setBelow(QWidget* below);
  void setTrailing(QWidget* trailing);
  QWidget* trailing() const;
  // 9 points above and below the texts instead of 11.
  void setDense(bool dense);

  AccessibleFacts accessibleFacts() const override;
  void accessiblePress() override;
  QList<QWidget*> accessibleChildren() const override;

 protected:
  void paintContent(QPainter& painter, bool hovered, bool pressed) override;
  double focusRadius() const override { return 0; }

 private:
  QString title_;
  QString note_;
  bool dense_ = false;
  QHBoxLayout* row_;
  TextLabel* titleLabel_;
  TextLabel* noteLabel_;
  std::unique_ptr<WidgetSlot> below_;
  std::unique_ptr<WidgetSlot> trailing_;
};

// A card of rows: `surface` fill, corner radius 12, clipping its rows, a 1-point `border` line between
// each two rows. Rows belong to the group; rows left out by setRows() are deleted on a later turn.
class SettingsGroup : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsGroup(std::vector<QWidget*> rows = {}, QWidget* parent = nullptr);

  // The same rows in the same order change nothing.
  void setRows(std::vector<QWidget*> rows);
  const std::vector<QWidget*>& rows() const { return rows_; }
  void setInsets(const QMargins& insets);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVBoxLayout* column_;
  std::vector<QWidget*> rows_;
  std::vector<QWidget*> lines_;
};

// A list's title (13 points, semibold, a heading for accessibility) with an optional trailing view;
// 8 points of space below.
class GroupTitle : public QWidget {
  Q_OBJECT

 public:
  explicit GroupTitle(const QString& title = {}, QWidget* trailing = nullptr, QWidget* parent = nullptr);
  ~GroupTitle() override;

  void setTitle(const QString& title);
  void setTrailing(QWidget* trailing);

 private:
  TextLabel* title_;
  std::unique_ptr<WidgetSlot> trailing_;
};

// The chevron at the right end of rows that open something: 5 points of space and a 9-point
// `chevronRight` in `textSecondary`.
class Disclosure : public QWidget {
  Q_OBJECT

 public:
  explicit Disclosure(QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace mosaro::kit
