#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <string>

#include "ui/kit/Accessible.h"

class QPainter;

namespace mosaro::kit {

class KitData;

// What an application's icon shows: its image bytes when it has any, and the letter of its tile.
struct AppIconFace {
  std::string bundle;
  QByteArray image;  // empty for none
  QString name;
  QString letter;    // the first grapheme of the name in upper case, "?" for an empty name

  bool operator==(const AppIconFace&) const = default;
};

// Reads the icon and the name of `bundle` from `data`.
AppIconFace appIconFace(KitData& data, const std::string& bundle);

// The first grapheme of `name` in upper case, or "?" when the name is empty.
QString iconLetter(const QString& name);

// Paints the face in `rect` (square): the image when its bytes decode, else the letter tile (an
// `accentSoft` square with corner radius size / 4 and the bold letter at size / 2 in `accentText`).
// Decoded images are kept per bundle, size and pixel ratio.
void paintAppIcon(QPainter& painter, const QRectF& rect, const AppIconFace& face, double pixelRatio);

// Whether the image bytes of `face` decode to an image (cached like the painting).
bool appIconHasImage(const AppIconFace& face, double size, double pixelRatio);

// An application's icon, `size` square. Reads the data when the bundle, the size or the data source
// change, and on refresh().
class AppIcon : public QWidget, public AccessibleWidget {
  Q_OBJECT

 public:
  AppIcon(KitData* data, const std::string& bundle, double size, QWidget* parent = nullptr);

  void setBundle(const std::string& bundle);
  const std::string& bundle() const { return face_.bundle; }
  void setIconSize(double size);
  double iconSize() const { return size_; }
  void setData(KitData* data);
  // Reads icon and name again.
  void refresh();

  const AppIconFace& face() const { return face_; }
  // True when the image is shown, false for the letter tile.
  bool showsImage() const;

  QSize sizeHint() const override;
  AccessibleFacts accessibleFacts() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  KitData* data_;
  AppIconFace face_;
  double size_;
};

}  // namespace mosaro::kit
