#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Overlays/Toasts/ToastCard.h"

class QTextDocument;

namespace mosaro::host {

// A wrapped text drawn from a document made when it is painted, so its colours follow the appearance.
class WrappedText : public QWidget {
 public:
  using Make = std::function<std::unique_ptr<QTextDocument>()>;
  WrappedText(Make make, QWidget* parent);
  // The plain text it shows.
  QString text() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Make make_;
};

// The face of a card: a rounded, solid card-coloured shape with a hairline border. It tells `pointer`
// when the pointer enters (true) and leaves (false) it.
class CardFace : public QWidget {
 public:
  explicit CardFace(QWidget* parent = nullptr);
  std::function<void(bool inside)> pointer;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
};

// The icon at a card's top left: a glyph on the soft accent.
class IconBadge : public QWidget {
 public:
  IconBadge(std::string icon, QWidget* parent);
  const std::string& icon() const { return icon_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string icon_;
};

// A preset's tiles in an area: each tile's share of the area, inset, in its application's tint (the
// group fill for none or an unknown one).
QRectF tileRect(const ToastTile& tile, const QRectF& area, double inset);
void paintTiles(QPainter& painter, const std::vector<ToastTile>& tiles, const QRectF& area, double inset, double radius);

// A preset picture across a card.
class TilesPicture : public QWidget {
 public:
  TilesPicture(std::vector<ToastTile> tiles, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<ToastTile> tiles_;
};

// One choice of an option list; a release of the button inside it runs `chosen`.
class OptionRow : public QWidget {
 public:
  OptionRow(ToastOption option, bool divider, double width, std::function<void()> chosen, QWidget* parent);
  const ToastOption& option() const { return option_; }
  bool hovered() const { return hovered_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  ToastOption option_;
  bool divider_;
  bool hovered_ = false;
  std::function<void()> chosen_;
};

// The options of a card, one row each, on a rounded group fill; `chosen` gets the option's id.
class OptionList : public QWidget {
 public:
  OptionList(const std::vector<ToastOption>& options, double width, std::function<void(const std::string&)> chosen,
             QWidget* parent);
  std::vector<OptionRow*> rows() const { return rows_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<OptionRow*> rows_;
};

}  // namespace mosaro::host
