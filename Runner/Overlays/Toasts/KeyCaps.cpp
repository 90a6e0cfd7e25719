/*
 * Sets key caps into a text document as inline objects. insert() writes one object replacement
 * character whose format carries the label; the handler that install() registers with the
 * document's layout measures and draws the cap from that label. Each measure and each draw paints
 * the picture anew, so it takes the palette's colours of that moment.
 */
#include "Overlays/Toasts/KeyCaps.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

#include "Overlays/PanelPalette.h"
#include "Overlays/Toasts/CardLayout.h"

namespace mosaro::host {
namespace {

constexpr int kLabelProperty = QTextFormat::UserProperty + 1;

}  // namespace

// A label 6 wide gives max(14, 18) = 18, a square cap; one 20 wide gives 28.
double KeyCaps::width(double labelWidth) { return std::max(labelWidth + 8, kHeight); }

QImage KeyCaps::picture(const std::string& label) {
  const QFont font = cardFont(11, QFont::Bold);
  const QFontMetricsF metrics(font);
  const QString text = QString::fromStdString(label);
  const double labelWidth = metrics.horizontalAdvance(text);
  const double w = std::ceil(width(labelWidth));
  QImage image(static_cast<int>(w), static_cast<int>(kHeight), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath key;
  // Half a point in on each side, so that the outline, 1 wide and centred on the path, stays
  // inside the image.
  key.addRoundedRect(QRectF(0, 0, w, kHeight).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
  painter.fillPath(key, PanelPalette::keycap().current());
  painter.strokePath(key, QPen(PanelPalette::keycapLine().current(), 1));
  painter.setFont(font);
  painter.setPen(PanelPalette::text().current());
  painter.drawText(QRectF(0, 0, w, kHeight), Qt::AlignCenter, text);
  return image;
}

void KeyCaps::install(QTextDocument& document) {
  document.documentLayout()->registerHandler(kObjectType, new KeyCaps(&document));
}

void KeyCaps::insert(QTextCursor& cursor, const std::string& label) {
  QTextCharFormat format = cursor.charFormat();
  format.setObjectType(kObjectType);
  format.setProperty(kLabelProperty, QString::fromStdString(label));
  cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
}

QSizeF KeyCaps::intrinsicSize(QTextDocument*, int, const QTextFormat& format) {
  const QImage cap = picture(format.property(kLabelProperty).toString().toStdString());
  // The line makes room above the baseline only; the cap reaches 4 below it.
  return QSizeF(cap.width(), kHeight - kDrop);
}

void KeyCaps::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) {
  // The rectangle is 18 - 4 = 14 high but the image is 18, so drawn unscaled from the top it
  // reaches 4 below.
  painter->drawImage(rect.topLeft(), picture(format.property(kLabelProperty).toString().toStdString()));
}

}  // namespace mosaro::host
