/*
 * Builds a small hint window: a message with key caps in it, a counter line and a button, on a
 * card whose nib points up at the pointer. The constructor measures the message, stacks the other
 * parts below it and sizes the window to fit. place() relies on that size when it puts the window
 * by the pointer and keeps it on the screen. A click on the button reaches pressed(), which runs
 * the callback until retire() has been called.
 */
#include "Overlays/Toasts/HintPanel.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

#include "Overlays/PanelPalette.h"
#include "Overlays/Toasts/CardLayout.h"
#include "Overlays/Toasts/CardParts.h"
#include "Overlays/Toasts/KeyCaps.h"
#include "platform/Platform.h"
#include "platform/layers/Shadows.h"

namespace mosaro::host {
namespace {

constexpr double kTop = 11, kLeft = 12, kBottom = 10, kSpacing = 9;
constexpr char kMarker[] = "{key}";

}  // namespace

// --- CardView

QPainterPath CardView::outline() const {
  QPainterPath body;
  body.addRoundedRect(QRectF(0.5, nibHeight + 0.5, width() - 1, height() - nibHeight - 1), 12, 12);
  if (nibHeight <= 0) return body;
  // The nib is a triangle twice as wide as it is high: with nibX 20 and nibHeight 8 its base runs
  // from 12 to 28 and its tip is at 20.
  QPainterPath nib;
  nib.moveTo(nibX - nibHeight, nibHeight + 0.5);
  nib.lineTo(nibX, 0.5);
  nib.lineTo(nibX + nibHeight, nibHeight + 0.5);
  nib.closeSubpath();
  return body.united(nib);
}

void CardView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath shape = outline();
  // Drawn before the fill, so that the card covers the part of the shadow beneath it.
  if (shadow) layers::Shadows::draw(painter, shape, QPointF(0, 6), 12, QColor(0, 0, 0, 56));
  painter.fillPath(shape, PanelPalette::card().current());
  painter.strokePath(shape, QPen(PanelPalette::line().current(), 1));
  // No border line across the base of the nib.
  painter.fillRect(QRectF(nibX - nibHeight + 1, nibHeight - 0.5, 2 * nibHeight - 2, 2), PanelPalette::card().current());
}

// --- HintButton

HintButton::HintButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
  setText(title);
  setAccessibleName(title);
  // A click on the button does not take the keyboard focus.
  setFocusPolicy(Qt::NoFocus);
  // sizeHint() measures the text, so the text has to be set before this.
  resize(sizeHint());
}

QSize HintButton::sizeHint() const {
  const double natural = QFontMetricsF(cardFont(13, QFont::Medium)).horizontalAdvance(text());
  // 12 on each side of the title, rounded up so that it is not cut: a title of 40.3 gives 65.
  return QSize(static_cast<int>(std::ceil(natural + 24)), 26);
}

void HintButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 8, 8);
  painter.fillPath(shape, PanelPalette::seg().current());
  if (isDown()) painter.fillPath(shape, withAlpha(PanelPalette::text().current(), 0.1));
  painter.setFont(cardFont(13, QFont::Medium));
  painter.setPen(PanelPalette::text().current());
  painter.drawText(rect(), Qt::AlignCenter, text());
}

// --- HintPanel

std::vector<HintPanel::Piece> HintPanel::messagePieces(const std::string& text, const std::optional<std::string>& key) {
  std::vector<Piece> pieces;
  std::size_t start = 0;
  for (;;) {
    // "Hold {key} now" with the key "Alt" gives "Hold ", the key "Alt" and " now". Without a key
    // it gives one piece, with the blanks from both sides of the marker kept.
    const std::size_t at = text.find(kMarker, start);
    const std::string piece = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
    // Without a key the pieces join where the marker was.
    if (!pieces.empty() && !pieces.back().key && !key)
      pieces.back().text += piece;
    else
      pieces.push_back({piece, false});
    if (at == std::string::npos) break;
    if (key) pieces.push_back({*key, true});
    // A marker at the very end leaves start equal to the text's length, for which substr() gives
    // an empty last piece.
    start = at + std::char_traits<char>::length(kMarker);
  }
  return pieces;
}

std::unique_ptr<QTextDocument> HintPanel::message(const std::string& text, const std::optional<std::string>& key) {
  auto doc = std::make_unique<QTextDocument>();
  doc->setDocumentMargin(0);
  const QFont font = cardFont(13);
  doc->setDefaultFont(font);
  doc->setTextWidth(kMessageWidth);
  KeyCaps::install(*doc);
  QTextCursor cursor(doc.get());
  QTextBlockFormat block;
  block.setLineHeight(115, QTextBlockFormat::ProportionalHeight);
  cursor.setBlockFormat(block);
  QTextCharFormat format;
  format.setFont(font);
  format.setForeground(PanelPalette::text().current());
  cursor.setCharFormat(format);
  for (const Piece& piece : messagePieces(text, key)) {
    if (piece.key)
      KeyCaps::insert(cursor, piece.text);
    else
      cursor.insertText(QString::fromStdString(piece.text), format);
  }
  return doc;
}

HintPanel::HintPanel(std::shared_ptr<platform::Platform> platform, std::string id, const std::string& text,
                     const std::optional<std::string>& key, const std::string& counter, const std::string& button,
                     std::function<void()> done)
    : FloatingPanel(std::move(platform), kPopUpLevel), id_(std::move(id)), done_(std::move(done)) {
  card_ = new CardView(this);
  card_->nibX = kNibX;
  card_->nibHeight = kNibHeight;
  card_->shadow = compositing();
  // Measured on a document from the same function that paints the message, so the height fits what
  // is drawn; rounding up keeps the last line whole.
  const double messageHeight = std::ceil(message(text, key)->size().height());
  // The function holds its own copies of the text and key, because it runs at each paint, long
  // after the constructor's arguments are gone.
  message_ = new WrappedText([text, key] { return message(text, key); }, card_);
  // The key caps are pictures in the text: screen readers get their labels.
  QString spoken;
  for (const Piece& piece : messagePieces(text, key)) spoken += QString::fromStdString(piece.text);
  message_->setSpokenText(spoken);
  const double top = kNibHeight + kTop;
  message_->setGeometry(QRectF(kLeft, top, kMessageWidth, messageHeight).toRect());

  button_ = new HintButton(QString::fromStdString(button), card_);
  auto* counterLine = new WrappedText(
      [counter] {
        auto doc = std::make_unique<QTextDocument>();
        doc->setDocumentMargin(0);
        doc->setDefaultFont(cardFont(11));
        QTextCursor cursor(doc.get());
        QTextCharFormat format;
        format.setFont(cardFont(11));
        format.setForeground(PanelPalette::sub().current());
        cursor.insertText(QString::fromStdString(counter), format);
        return doc;
      },
      card_);
  const double counterHeight = std::ceil(QFontMetricsF(cardFont(11)).height());
  // The taller of the two sets the row's height and both are centred in it: a counter of 14 beside
  // a button of 26 starts 6 lower.
  const double rowHeight = std::max<double>(counterHeight, button_->height());
  const double rowTop = top + messageHeight + kSpacing;
  // A long title cannot push the button past the message's width; the counter gets what is left
  // over.
  const double buttonWidth = std::min<double>(button_->width(), kMessageWidth);
  counterLine->setGeometry(QRectF(kLeft, rowTop + (rowHeight - counterHeight) / 2, kMessageWidth - buttonWidth, counterHeight).toRect());
  button_->setGeometry(QRectF(kLeft + kMessageWidth - buttonWidth, rowTop + (rowHeight - button_->height()) / 2,
                              buttonWidth, button_->height())
                           .toRect());
  QObject::connect(button_, &QAbstractButton::clicked, button_, [this] { pressed(); });
  const double height = std::ceil(rowTop + rowHeight + kBottom);
  card_->setGeometry(0, 0, static_cast<int>(kWidth), static_cast<int>(height));
  const double ratio = pixelsPerUnit();
  // The layout above is in Qt's units and the frame in the screen's pixels: at a ratio of 1.5 a
  // height of 100 becomes 150. The origin stays as it was until place() sets it.
  setFrame(platform::Rect::make(frame().origin.x, frame().origin.y, kWidth * ratio, height * ratio));
}

QString HintPanel::messageText() const { return message_->text(); }

QRegion HintPanel::paintedShape() const { return QRegion(card_->outline().toFillPolygon().toPolygon()); }

void HintPanel::compositorChanged() {
  // A shadow is only seen blended: without a compositor the window is cut to the card's outline.
  card_->shadow = compositing();
  card_->update();
}

// Works with y counted upwards from the bottom of the main screen, while `pointer` and the final
// frame count downwards from its top; H0 converts between the two.
void HintPanel::place(platform::Point pointer) {
  const auto screens = platform().screens().screens();
  const double H0 = platform::mainScreenHeight(screens);
  const double w = frame().size.width, h = frame().size.height;
  const platform::Point at{pointer.x, H0 - pointer.y};
  // The nib is drawn in Qt's units; the pointer counts the screen's pixels.
  const double ratio = pixelsPerUnit();
  // The nib's tip goes under the pointer and the window's top edge 14 units below it. With H0
  // 1080, pointer y 300, ratio 1 and h 120, y is 646, so the top edge is at 766, or 314 from the
  // top.
  double x = pointer.x - kNibX * ratio, y = H0 - pointer.y - 14 * ratio - h;
  for (const auto& s : screens) {
    // When no screen contains the pointer, the position stays unlimited.
    if (!s.frame.contains(at)) continue;
    const platform::Rect& v = s.visibleFrame;
    x = std::max(x, v.minX() + 8);
    // Coming after the left limit, the right one wins when the window is too wide for both.
    x = std::min(v.maxX() - w - 8, x);
    // Near the bottom of the screen the window is pushed up and may then cover the pointer.
    y = std::max(y, v.minY() + 8);
    break;
  }
  setFrame(platform::toTopLeft(platform::Rect::make(x, y, w, h), H0));
}

void HintPanel::pressed() {
  if (retired_ || !done_) return;
  // The callback may destroy this panel and done_ with it; the copy keeps the function alive until
  // it returns.
  const auto done = done_;
  done();
}

// Disabling the card disables its button too, and clicks then pass through the window. The flag
// stops a press that still reaches pressed().
void HintPanel::retire() {
  retired_ = true;
  card_->setEnabled(false);
  setClickThrough(true);
}

}  // namespace mosaro::host
