#pragma once

#include <QImage>
#include <QObject>
#include <QTextObjectInterface>

#include <string>

class QTextDocument;

namespace mosaro::host {

// Pictures of a key cap set into a text: each sits 4 points below the baseline, as a key on a keyboard
// stands lower than the letters around it. Main thread.
class KeyCaps : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  static constexpr int kObjectType = QTextFormat::UserObject + 1;
  static constexpr double kDrop = 4;
  static constexpr double kHeight = 18;

  // The width of a cap for a label that wide: the label with 4 points to each side, at least 18.
  static double width(double labelWidth);
  // The cap of a label: a rounded key face with the label centred in bold.
  static QImage picture(const std::string& label);
  // Lets `document` draw caps; the handler belongs to the document.
  static void install(QTextDocument& document);
  // Inserts the cap of `label` at the cursor.
  static void insert(QTextCursor& cursor, const std::string& label);

  QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                  const QTextFormat& format) override;

 private:
  explicit KeyCaps(QObject* parent) : QObject(parent) {}
};

}  // namespace mosaro::host
