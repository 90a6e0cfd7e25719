#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Overlays/Toasts/ToastCard.h"

class QScrollBar;
class QTextDocument;

namespace mosaro::host {

// A wrapped text drawn from a document made when it is painted, so its colours follow the appearance.
class WrappedText : public QWidget {
 public:
  using Make = std::function<std::unique_ptr<QTextDocument>()>;
  WrappedText(Make make, QWidget* parent);
  // The plain text it shows.
  QString text() const;
  // What screen readers read in place of text(), where the document holds pictures (key caps).
  void setSpokenText(QString spoken) { spoken_ = std::move(spoken); }
  QString spokenText() const { return spoken_.isEmpty() ? text() : spoken_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Make make_;
  QString spoken_;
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

// One choice of an option list; a release of the button inside it runs `chosen`. A scrolling list
// gives its rows other options as they come into view.
class OptionRow : public QWidget {
 public:
  OptionRow(ToastOption option, bool divider, double width, std::function<void()> chosen, QWidget* parent);
  const ToastOption& option() const { return option_; }
  bool hovered() const { return hovered_; }
  void setOption(const ToastOption& option, bool divider);
  // Runs `chosen`, as a click does.
  void choose();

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

// The options of a card on a rounded group fill; `chosen` gets the option's id. Rows are made only for
// the options in view: a list taller than its view scrolls (wheel or scroll bar), so that
// thousands of options cost a handful of rows.
class OptionList : public QWidget {
 public:
  // `viewHeight` is the view's (by default all rows up to kMostOptionsHeight): taller lists scroll.
  OptionList(const std::vector<ToastOption>& options, double width, std::function<void(const std::string&)> chosen,
             QWidget* parent, std::optional<double> viewHeight = std::nullopt);
  // The rows in view, top to bottom.
  std::vector<OptionRow*> rows() const;
  // Null when every option is in view.
  QScrollBar* scrollBar() const { return bar_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // Shows the options under the scroll position in the rows, making rows only when more are in view
  // than were before.
  void _place(int offset);

  std::vector<ToastOption> options_;
  std::vector<int> tops_;  // each option's top in the whole list; the last entry is the whole height
  double rowWidth_ = 0;
  std::function<void(const std::string&)> chosen_;
  QScrollBar* bar_ = nullptr;
  std::vector<OptionRow*> pool_;
  std::size_t shown_ = 0;  // the first `shown_` rows of the pool are in view
};

}  // namespace mosaro::host
