/*
 * Draws an application's icon from its image bytes, or as a tile with a letter when there is no
 * image that decodes. The free functions do the work on a face: one fills it from the data source,
 * and the painting and the image test both go through a shared cache of decoded pixmaps, so they
 * agree for the same face, size and ratio. The widget keeps one face, replaces it only through
 * refresh() when something in it changed, and paints from that copy without asking the data
 * source. The cache has no lock and holds pixmaps, so all of this belongs on the interface thread.
 */
#include "ui/kit/AppIcon.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTextBoundaryFinder>

#include <cmath>
#include <map>
#include <tuple>

#include "ui/kit/KitData.h"
#include "ui/kit/Painting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/Typography.h"

namespace mosaro::kit {
namespace {

// `bytes` is the hash of the image data, not its length, so a changed image under the same bundle
// gets an entry of its own.
struct DecodedKey {
  std::string bundle;
  int pixels = 0;
  std::size_t bytes = 0;
  bool operator<(const DecodedKey& other) const {
    return std::tie(bundle, pixels, bytes) < std::tie(other.bundle, other.pixels, other.bytes);
  }
};

// Decoded icons per bundle, size in device pixels (size and pixel ratio) and image bytes. A null pixmap
// records bytes that do not decode.
const QPixmap& decoded(const AppIconFace& face, double size, double pixelRatio) {
  // Entries are not removed, and a std::map keeps references to its elements valid across later
  // inserts, so the reference returned stays good.
  static std::map<DecodedKey, QPixmap> cache;
  const double ratio = pixelRatio > 0 ? pixelRatio : 1;
  // A size of 18 at ratio 1.5 gives 27 device pixels. The floor of 1 keeps a tiny size from asking
  // for an empty image.
  const int pixels = std::max(1, static_cast<int>(std::lround(size * ratio)));
  const DecodedKey key{face.bundle, pixels, qHash(face.image)};
  auto found = cache.find(key);
  // A null pixmap counts as found, so bytes that failed once are not decoded again on every paint.
  if (found != cache.end()) return found->second;
  QPixmap pixmap;
  QImage image;
  // Icons come as PNG; naming the format spares loading every image plugin just to probe the bytes.
  const bool loaded = !face.image.isEmpty() &&
                      (image.loadFromData(face.image, "PNG") || image.loadFromData(face.image));
  if (loaded && !image.isNull()) {
    // The aspect ratio is kept, so a 64 x 32 image asked for at 32 pixels becomes 32 x 16;
    // paintAppIcon() centres what is left.
    pixmap = QPixmap::fromImage(image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
  }
  return cache.emplace(key, std::move(pixmap)).first->second;
}

}  // namespace

QString iconLetter(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("?");
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
  // Cutting by grapheme keeps a letter and its combining accent together, where cutting by code
  // unit would split them. Upper case can be longer than the grapheme: "ß" gives "SS".
  const qsizetype end = finder.toNextBoundary();
  return name.left(end > 0 ? end : 1).toUpper();
}

AppIconFace appIconFace(KitData& data, const std::string& bundle) {
  AppIconFace face;
  face.bundle = bundle;
  if (const auto bytes = data.icon(bundle); bytes && !bytes->empty()) {
    // This constructor copies the bytes, so the face does not depend on the source's buffer.
    face.image = QByteArray(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size()));
  }
  face.name = QString::fromStdString(data.appName(bundle));
  face.letter = iconLetter(face.name);
  return face;
}

bool appIconHasImage(const AppIconFace& face, double size, double pixelRatio) {
  return !face.image.isEmpty() && !decoded(face, size, pixelRatio).isNull();
}

void paintAppIcon(QPainter& painter, const QRectF& rect, const AppIconFace& face, double pixelRatio) {
  const double size = std::min(rect.width(), rect.height());
  // Written as a negation so that a size that is not a number returns here too.
  if (!(size > 0)) return;
  const QRectF square(rect.center().x() - size / 2, rect.center().y() - size / 2, size, size);
  if (!face.image.isEmpty()) {
    const QPixmap& pixmap = decoded(face, size, pixelRatio);
    if (!pixmap.isNull()) {
      const QSizeF shown = pixmap.deviceIndependentSize();
      painter.save();
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawPixmap(QRectF(square.center().x() - shown.width() / 2, square.center().y() - shown.height() / 2,
                                shown.width(), shown.height()),
                         pixmap, QRectF(pixmap.rect()));
      painter.restore();
      return;
    }
  }
  const Palette& colors = Palette::current();
  paintRoundedBox(painter, square, size / 4, colors[Role::accentSoft]);
  const QFont font = kitFont(size / 2, Weight::bold);
  const QFontMetricsF metrics(font);
  painter.save();
  painter.setFont(font);
  painter.setPen(colors[Role::accentText]);
  // Centres the line of text by its ascent and descent: with the centre at 20, ascent 12 and
  // descent 4 the baseline lands at 20 - 8 + 12 = 24.
  const double x = square.center().x() - metrics.horizontalAdvance(face.letter) / 2;
  const double baseline = square.center().y() - (metrics.ascent() + metrics.descent()) / 2 + metrics.ascent();
  painter.drawText(QPointF(x, baseline), face.letter);
  painter.restore();
}

AppIcon::AppIcon(KitData* data, const std::string& bundle, double size, QWidget* parent)
    : QWidget(parent), data_(data), size_(size) {
  installKitAccessibility();
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  face_.bundle = bundle;
  refresh();
}

// The same bundle returns early, so new data for an unchanged bundle is picked up through
// refresh() only.
void AppIcon::setBundle(const std::string& bundle) {
  if (bundle == face_.bundle) return;
  face_.bundle = bundle;
  refresh();
}

void AppIcon::setIconSize(double size) {
  if (size == size_) return;
  size_ = size;
  // The size policy is fixed, so the layout must ask for the new hint. The face stays as it is;
  // the next paint decodes it at the new size.
  updateGeometry();
  update();
}

// The pointer is kept, not owned, and refresh() follows it, so the source must still exist at each
// refresh. Null is allowed and gives the "?" tile without a name.
void AppIcon::setData(KitData* data) {
  if (data == data_) return;
  data_ = data;
  refresh();
}

void AppIcon::refresh() {
  AppIconFace face;
  face.bundle = face_.bundle;
  face.letter = QStringLiteral("?");
  if (data_ != nullptr) face = appIconFace(*data_, face_.bundle);
  // Compares the image bytes as well, so a refresh that brings nothing new costs no repaint.
  if (face == face_) return;
  face_ = std::move(face);
  update();
}

bool AppIcon::showsImage() const { return appIconHasImage(face_, size_, devicePixelRatioF()); }

QSize AppIcon::sizeHint() const {
  const int side = static_cast<int>(std::ceil(size_));
  return {side, side};
}

AccessibleFacts AppIcon::accessibleFacts() const {
  AccessibleFacts facts;
  facts.role = QAccessible::Graphic;
  facts.name = face_.name;
  return facts;
}

void AppIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  paintAppIcon(painter, QRectF((width() - size_) / 2, (height() - size_) / 2, size_, size_), face_,
               devicePixelRatioF());
}

}  // namespace mosaro::kit
