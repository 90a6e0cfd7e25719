/*
 * Draws the quick-action tiles and places them in a grid without a Qt layout.
 * MoveGrid::resizeEvent gives each MoveButton its rectangle. When a tile paints, it asks its
 * parent grid for labelRows(), which wraps the labels of all the tiles, so one long label moves
 * the glyph in each of them.
 */
#include "ui/panel/QuickActions.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ui/kit/Painting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/TextFit.h"
#include "ui/kit/Typography.h"
#include "ui/panel/PanelParts.h"

namespace mosaro::ui {

using kit::Palette;
using kit::Role;

MoveButton::MoveButton(kit::Glyph glyph, QWidget* parent) : kit::Pressable(parent), glyph_(glyph) {}

namespace {

QFont labelFont() { return kit::kitFont(11, kit::Weight::medium); }

// A label too long for one line takes a second one; the tile has room for two.
QStringList labelLines(const QString& label, double width) {
  const QFontMetricsF metrics(labelFont());
  QStringList lines = kit::wrappedLines(metrics, label, width);
  // Everything after the first line is joined into one, which may be wider than the tile: "a",
  // "b", "c" become "a" and "b c". paintContent elides it when drawing.
  if (lines.size() > 2) lines = {lines.front(), QStringList(lines.mid(1)).join(QLatin1Char(' '))};
  return lines;
}

}  // namespace

void MoveButton::setLabel(const QString& label) {
  if (label == label_) return;
  label_ = label;
  setAccessibleLabel(label);
  // The grid's glyphs stand at one height, set by its longest label.
  if (parentWidget()) parentWidget()->update();
  update();
}

void MoveButton::paintContent(QPainter& painter, bool hovered, bool pressed) {
  const Palette& colors = Palette::current();
  painter.setOpacity(tappable() ? 1.0 : 0.45);
  QColor fill = panelCardColor();
  if (hovered || pressed) fill = kit::blend(fill, colors[Role::text], pressed ? 0.09 : 0.05);
  kit::paintRoundedBox(painter, rect(), 10, fill);
  const double glyphSize = 18;
  const QFont font = labelFont();
  const QFontMetricsF metrics(font);
  const QStringList lines = labelLines(label_, width() - 8);
  // Outside a MoveGrid the cast gives null and the tile counts only its own lines. Inside one, a
  // one-line label next to a two-line label reserves 2 rows and its text stands in the first.
  auto* grid = dynamic_cast<const MoveGrid*>(parentWidget());
  const qsizetype rows = std::max(lines.size(), grid ? grid->labelRows() : qsizetype{1});
  const double block = glyphSize + 5 + metrics.height() * static_cast<double>(rows);
  kit::fitsRoom(label_, block, height(), this);
  const double top = (height() - block) / 2;
  const double glyphWidth = kit::glyphWidth(glyph_, glyphSize);
  kit::paintGlyph(painter, glyph_, QPointF((width() - glyphWidth) / 2, top), glyphSize, colors[Role::text]);
  painter.setFont(font);
  painter.setPen(colors[Role::textSecondary]);
  double y = top + glyphSize + 5;
  for (const QString& line : lines) {
    const QRectF textBox(4, y, width() - 8, metrics.height());
    painter.drawText(textBox, Qt::AlignHCenter | Qt::AlignVCenter, kit::elided(metrics, line, textBox.width(), this));
    y += metrics.height();
  }
}

MoveGrid::MoveGrid(const std::array<kit::Glyph, 6>& glyphs, QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  for (std::size_t i = 0; i < glyphs.size(); ++i) buttons_[i] = new MoveButton(glyphs[i], this);
}

qsizetype MoveGrid::labelRows() const {
  qsizetype rows = 1;
  for (const MoveButton* b : buttons_) rows = std::max(rows, labelLines(b->label(), b->width() - 8).size());
  return rows;
}

int MoveGrid::heightForWidth(int width) const {
  const double tile = (width - 2.0 * kGap) / 3.0;
  // For a width of 332 a tile is (332 - 12) / 3 = 106.67 wide and 60.95 high; two rows and the gap
  // make 127.9, rounded to 128.
  return static_cast<int>(std::round(2 * (tile / kWidthToHeight) + kGap));
}

void MoveGrid::resizeEvent(QResizeEvent*) {
  const double tileWidth = (width() - 2.0 * kGap) / 3.0;
  const double tileHeight = tileWidth / kWidthToHeight;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const double x = static_cast<double>(i % 3) * (tileWidth + kGap);
    const double y = static_cast<double>(i / 3) * (tileHeight + kGap);
    // The edges are rounded, not the sizes, so that rounding errors do not add up. At width 332
    // the columns span 0 to 107, 113 to 219 and 225 to 332: one tile is a point narrower, but the
    // gaps stay 6 and the last tile ends at the grid's edge.
    const int left = static_cast<int>(std::lround(x)), top = static_cast<int>(std::lround(y));
    buttons_[i]->setGeometry(QRect(left, top, static_cast<int>(std::lround(x + tileWidth)) - left,
                                   static_cast<int>(std::lround(y + tileHeight)) - top));
  }
}

}  // namespace mosaro::ui
