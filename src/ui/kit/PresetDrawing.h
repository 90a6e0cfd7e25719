#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/Bounds.h"
#include "model/LayoutNode.h"
#include "ui/kit/AppIcon.h"

namespace mosaro {
class Layout;
}

namespace mosaro::kit {

class KitData;

// The size of the screen a preset is meant for, at origin 0, 0: the visible area of the screen
// screenForLayout() gives when it suits the preset's display target (any screen for main, a built-in one
// for builtin, another for external) and has a usable size; otherwise 3440 x 1415 for external and
// 1440 x 875 for main and builtin.
Bounds layoutScreenArea(KitData& data, const Layout& layout);

// A preset as a miniature screen: a `bezel` frame the full width given and `height` high, one rounded
// tile per zone tinted by the zone's first application (`sunken` for a zone without one) and, when not
// compact, that application's icon on tiles at least 16 x 16. It draws a copy of the tree taken by
// setLayout(), so later edits of the preset show only after the next setLayout(); an unchanged tree
// repaints nothing.
class PresetDrawing : public QWidget {
  Q_OBJECT

 public:
  struct Tile {
    QRectF rect;                 // in the widget
    std::string bundle;          // the zone's first application, empty for none
    std::optional<QRectF> icon;  // where its icon goes, when one shows
  };

  PresetDrawing(KitData* data, const Layout& layout, double height, bool compact, QWidget* parent = nullptr);

  void setLayout(const Layout& layout);
  void setDrawingHeight(double height);
  double drawingHeight() const { return height_; }
  void setCompact(bool compact);
  bool compact() const { return compact_; }
  void setData(KitData* data);

  // The tiles at a width of `width`, in zone order.
  std::vector<Tile> tiles(double width) const;
  // The colour of a tile for `bundle` in the theme in force.
  static QColor tileColor(const std::string& bundle);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void readFaces();

  KitData* data_;
  NodePtr tree_;
  double height_;
  bool compact_;
  std::map<std::string, AppIconFace> faces_;
};

}  // namespace mosaro::kit
