/*
 * Paints the parts of a toast card and handles the pointer on them: wrapped texts, the card's
 * face, its icon badge, tile pictures and option rows. Colours are read from PanelPalette while
 * painting, so a repaint is enough to follow a change of appearance. OptionList works out the top
 * of each option once, then keeps a pool of OptionRow widgets that _place() fills with the options
 * under the scroll position. A click, or a press from a screen reader, ends in
 * OptionRow::choose(), which hands the id of the option the row holds at that moment to the list's
 * callback.
 */
#include "Overlays/Toasts/CardParts.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextDocument>
#include <QWheelEvent>

#include <algorithm>

#include "Overlays/PanelPalette.h"
#include "Overlays/Toasts/CardLayout.h"
#include "Overlays/Toasts/Glyphs.h"

namespace mosaro::host {
namespace {

// Uses the painter as it comes: the caller has to switch antialiasing on for smooth corners.
void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& colour) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  painter.fillPath(path, colour);
}

// A one-line text cut at its end with an ellipsis when it does not fit. A line break typed into a name
// becomes a blank: a second line would be drawn over the row's other line.
void drawLine(QPainter& painter, const QRectF& rect, const std::string& text, const QFont& font, const QColor& colour) {
  painter.setFont(font);
  painter.setPen(colour);
  QString line = QString::fromStdString(text);
  for (QChar& c : line) {
    if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = u' ';
  }
  // Measured with the same font the painter draws with, otherwise the cut would not match the
  // drawn width.
  const QString shown = QFontMetricsF(font).elidedText(line, Qt::ElideRight, rect.width());
  painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

// A toast's painted texts and options as screen readers need them: the texts read as text, each option as
// a button named by its title that a press chooses.
class WrappedTextAccessible final : public QAccessibleWidget {
 public:
  explicit WrappedTextAccessible(WrappedText* text) : QAccessibleWidget(text, QAccessible::StaticText) {}
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return static_cast<const WrappedText*>(widget())->spokenText();
    return QAccessibleWidget::text(kind);
  }
};

class OptionRowAccessible final : public QAccessibleWidget {
 public:
  explicit OptionRowAccessible(OptionRow* row) : QAccessibleWidget(row, QAccessible::Button) {}
  QString text(QAccessible::Text kind) const override {
    const ToastOption& option = static_cast<const OptionRow*>(widget())->option();
    if (kind == QAccessible::Name) return QString::fromStdString(option.title);
    if (kind == QAccessible::Description) return QString::fromStdString(option.subtitle);
    return QAccessibleWidget::text(kind);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    // A row is announced as a button that can be checked, so the chosen option is heard as well as
    // seen by its check mark.
    state.checkable = true;
    state.checked = static_cast<const OptionRow*>(widget())->option().selected;
    return state;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& action) override {
    if (action == pressAction()) static_cast<OptionRow*>(widget())->choose();
  }
};

// The classes declare no Q_OBJECT, so the class name Qt passes is that of a base class; only the
// casts tell them apart. Null leaves any other object to Qt's remaining factories.
QAccessibleInterface* cardPartsFactory(const QString& /*className*/, QObject* object) {
  if (auto* text = dynamic_cast<WrappedText*>(object)) return new WrappedTextAccessible(text);
  if (auto* row = dynamic_cast<OptionRow*>(object)) return new OptionRowAccessible(row);
  return nullptr;
}

void installCardPartsAccessibility() {
  // Each text and row calls this from its constructor; the static's initialiser runs once, so the
  // factory is registered a single time.
  static const bool installed = [] {
    QAccessible::installFactory(&cardPartsFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace

// --- WrappedText

WrappedText::WrappedText(Make make, QWidget* parent) : QWidget(parent), make_(std::move(make)) {
  installCardPartsAccessibility();
  // Pointer events pass to the widget underneath as if the text were not there.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Builds a whole document for each call, as painting does, so make_ must hold a function that can
// be called repeatedly.
QString WrappedText::text() const { return make_()->toPlainText(); }

void WrappedText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  make_()->drawContents(&painter);
}

// --- CardFace

CardFace::CardFace(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_Hover); }

void CardFace::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath face;
  face.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 15.5, 15.5);
  painter.fillPath(face, PanelPalette::card().current());
  painter.strokePath(face, QPen(PanelPalette::line().current(), 1));
}

void CardFace::enterEvent(QEnterEvent*) {
  if (pointer) pointer(true);
}

void CardFace::leaveEvent(QEvent*) {
  if (pointer) pointer(false);
}

// --- IconBadge

IconBadge::IconBadge(std::string icon, QWidget* parent) : QWidget(parent), icon_(std::move(icon)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  fillRounded(painter, rect(), 8, PanelPalette::accentSoft().current());
  // The square is centred and as large as the glyphs' own 16 x 16 box, so they are drawn unscaled:
  // in a badge 34 wide it starts at 17 - 8 = 9.
  const QRectF square(width() / 2.0 - 8, height() / 2.0 - 8, 16, 16);
  Glyphs::stroke(painter, icon_, square, 1.4, PanelPalette::accentSoftText().current());
}

// --- Tiles

QRectF tileRect(const ToastTile& tile, const QRectF& area, double inset) {
  const platform::Rect& t = tile.rect;
  // A tile's origin and size are fractions of the area. With an area from x 10, 50 wide, a tile at
  // 0.5 with width 0.5 covers 35 to 60, and an inset of 1 leaves 36 to 59.
  return QRectF(area.x() + t.origin.x * area.width(), area.y() + t.origin.y * area.height(), t.size.width * area.width(),
                t.size.height * area.height())
      .adjusted(inset, inset, -inset, -inset);
}

void paintTiles(QPainter& painter, const std::vector<ToastTile>& tiles, const QRectF& area, double inset, double radius) {
  for (const ToastTile& tile : tiles) {
    const QRectF r = tileRect(tile, area, inset);
    // The inset can use up a narrow tile: one 2 wide with an inset of 1 has no width left and is
    // skipped.
    if (!r.isValid()) continue;
    fillRounded(painter, r, radius, PanelPalette::tint(tile.tint.value_or(-1)).current());
  }
}

TilesPicture::TilesPicture(std::vector<ToastTile> tiles, QWidget* parent) : QWidget(parent), tiles_(std::move(tiles)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TilesPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  fillRounded(painter, rect(), 7, PanelPalette::bezel().current());
  // The bezel shows as a rim of 1.75 + 1.25 = 3 around the tiles and as gaps of 2.5 between
  // neighbours.
  paintTiles(painter, tiles_, QRectF(rect()).adjusted(1.75, 1.75, -1.75, -1.75), 1.25, 3);
}

// --- Options

OptionRow::OptionRow(ToastOption option, bool divider, double width, std::function<void()> chosen, QWidget* parent)
    : QWidget(parent), option_(std::move(option)), divider_(divider), chosen_(std::move(chosen)) {
  installCardPartsAccessibility();
  setAttribute(Qt::WA_Hover);
  // The height is cut to whole units just as OptionList does for its tops, so that rows meet
  // without gaps.
  resize(static_cast<int>(width), static_cast<int>(layOutOptionRow(option_, width).height));
}

void OptionRow::choose() {
  if (chosen_) chosen_();
}

void OptionRow::setOption(const ToastOption& option, bool divider) {
  // _place() calls this for rows in view on each scroll step; a row that keeps its option is only
  // moved, not laid out or painted again.
  if (option == option_ && divider == divider_) return;
  option_ = option;
  divider_ = divider;
  resize(width(), static_cast<int>(layOutOptionRow(option_, width()).height));
  update();
}

void OptionRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const OptionRowLayout layout = layOutOptionRow(option_, width());
  // The hover fill goes first, since everything painted later has to stay on top of it.
  if (hovered_) painter.fillRect(rect(), withAlpha(PanelPalette::text().current(), 0.06));
  if (divider_) painter.fillRect(QRectF(0, height() - 1, width(), 1), PanelPalette::line().current());
  const QRectF mini(10, (height() - 22) / 2.0, 50, 22);
  fillRounded(painter, mini, 4, PanelPalette::bezel().current());
  paintTiles(painter, option_.tiles, mini.adjusted(1, 1, -1, -1), 1, 2);
  drawLine(painter, layout.title, option_.title, cardFont(13, QFont::Medium), PanelPalette::text().current());
  if (layout.subtitle) drawLine(painter, *layout.subtitle, option_.subtitle, cardFont(11), PanelPalette::sub().current());
  // The layout decides what a row shows: a missing rectangle means no subtitle or no check mark.
  if (layout.check) Glyphs::stroke(painter, "check", *layout.check, 1.6, PanelPalette::accent().current());
}

void OptionRow::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void OptionRow::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void OptionRow::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the widget where the press began, even when the pointer has left it.
  // The test lets a user drag off the row to change their mind.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) choose();
}

OptionList::OptionList(const std::vector<ToastOption>& options, double width,
                       std::function<void(const std::string&)> chosen, QWidget* parent,
                       std::optional<double> viewHeight)
    : QWidget(parent), options_(options), chosen_(std::move(chosen)) {
  tops_.reserve(options_.size() + 1);
  // The leading 0 gives one entry more than there are options: rows of 46, 46 and 30 give 0, 46,
  // 92, 122. An empty list still has a last entry to read as its height.
  tops_.push_back(0);
  for (const ToastOption& option : options_) {
    tops_.push_back(tops_.back() + static_cast<int>(layOutOptionRow(option, width).height));
  }
  const int height = static_cast<int>(viewHeight.value_or(optionListViewHeight(options_)));
  resize(static_cast<int>(width), height);
  rowWidth_ = width;
  if (tops_.back() > height) {
    bar_ = new QScrollBar(Qt::Vertical, this);
    const int barWidth = bar_->sizeHint().width();
    bar_->setGeometry(static_cast<int>(width) - barWidth, 0, barWidth, height);
    // The highest value puts the end of the last row at the bottom of the view: rows of 920 in a
    // view of 460 scroll from 0 to 460.
    bar_->setRange(0, tops_.back() - height);
    bar_->setPageStep(height);
    bar_->setSingleStep(46);
    rowWidth_ = width - barWidth;
    QObject::connect(bar_, &QScrollBar::valueChanged, this, [this](int value) { _place(value); });
  }
  // Needs the tops, the list's size and rowWidth_, so it has to follow all of them.
  _place(0);
  // The rows just made are younger children and would be stacked above the bar.
  if (bar_) bar_->raise();
  // The rows' hover fills keep within the rounded corners.
  QPainterPath corners;
  corners.addRoundedRect(QRectF(rect()), 11, 11);
  // The mask is made for the size set above and does not follow a later resize. Its radius of 11
  // matches the fill in paintEvent().
  setMask(QRegion(corners.toFillPolygon().toPolygon()));
}

std::vector<OptionRow*> OptionList::rows() const {
  return std::vector<OptionRow*>(pool_.begin(), pool_.begin() + static_cast<std::ptrdiff_t>(shown_));
}

// Rows are handed out from the start of the pool, so pool order is also the order on screen. The
// pool grows when a position needs more rows than before and does not shrink.
void OptionList::_place(int offset) {
  // The first option whose row reaches below the top of the view.
  auto first = std::upper_bound(tops_.begin(), tops_.end(), offset);
  // One step back from the first top beyond the offset: with tops 0, 46, 92, 138 and offset 50
  // that is 92, so index 1 is first, placed at 46 - 50 = -4 and partly cut off. At offset 46 the
  // same row sits exactly at 0.
  std::size_t index = first == tops_.begin() ? 0 : static_cast<std::size_t>(first - tops_.begin() - 1);
  std::size_t used = 0;
  for (; index < options_.size() && tops_[index] < offset + height(); ++index, ++used) {
    const bool divider = index + 1 < options_.size();
    if (used == pool_.size()) {
      // The callback keeps the row's place in the pool, not the option's index: the row is given
      // other options later, and the id must be looked up when it is chosen.
      const std::size_t slot = used;
      pool_.push_back(new OptionRow(options_[index], divider, rowWidth_,
                                    [this, slot] {
                                      if (chosen_) chosen_(pool_[slot]->option().id);
                                    },
                                    this));
    } else {
      pool_[used]->setOption(options_[index], divider);
    }
    pool_[used]->move(0, tops_[index] - offset);
    // A child made after its parent became visible stays hidden until it is shown.
    pool_[used]->show();
  }
  // Rows from shown_ onwards are hidden already, so only those used last time need hiding: going
  // from 11 rows to 10 hides one.
  for (std::size_t rest = used; rest < shown_; ++rest) pool_[rest]->hide();
  shown_ = used;
}

void OptionList::wheelEvent(QWheelEvent* event) {
  if (!bar_) {
    // Ignoring the event lets Qt offer it to the parent widget.
    event->ignore();
    return;
  }
  // The bar turns the wheel movement into a value within its range, and its valueChanged signal
  // then calls _place().
  QCoreApplication::sendEvent(bar_, event);
}

void OptionList::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  fillRounded(painter, rect(), 11, PanelPalette::group().current());
}

}  // namespace mosaro::host
