/*
 * Turns an image file into a square PNG in memory: the bytes are read under a size limit, decoded,
 * scaled, painted onto a transparent canvas and encoded. A failure at any of the checked steps
 * gives nothing.
 */
#include "platform/x11/IconPicture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include "common/FileRead.h"

namespace mosaro::platform::x11 {

std::optional<std::vector<std::uint8_t>> iconPicturePNG(const std::string& imageFile, int size) {
  if (size < 1 || size > 1024) return std::nullopt;
  const files::FileRead file = files::readFile(imageFile, files::limit::iconImage);
  if (!file.ok()) return std::nullopt;
  // fromRawData does not copy, so `file` must outlive `data` and the reader that works on it.
  QByteArray data = QByteArray::fromRawData(file.bytes.data(), static_cast<qsizetype>(file.bytes.size()));
  QBuffer input(&data);
  // The content decides the format; the file's suffix only helps where it cannot (an SVG without prolog).
  QImageReader reader(&input, QFileInfo(QString::fromStdString(imageFile)).suffix().toLatin1());
  reader.setDecideFormatFromContent(true);
  const QImage source = reader.read();
  if (source.isNull()) return std::nullopt;
  const QImage scaled = source.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QImage canvas(size, size, QImage::Format_ARGB32);
  canvas.fill(Qt::transparent);
  {
    QPainter painter(&canvas);
    // A 64x32 image at size 48 scales to 48x24 and is drawn at (0, 12).
    painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
  }
  // The painter's scope has ended by now; the canvas must not be saved while still being painted
  // on.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!canvas.save(&buffer, "PNG") || bytes.isEmpty()) return std::nullopt;
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace mosaro::platform::x11
