/*
 * Packs images into the bytes of one Windows icon file, held in memory. IcoFile encodes every
 * image through DibOf first, because the directory ahead of the data must state each block's size
 * and offset. The blocks then follow in directory order.
 */
#include "ui/qt/ico_file.h"

#include <QtEndian>

namespace korvel {
namespace {

void Put16(QByteArray& out, quint16 value) {
  const quint16 little = qToLittleEndian(value);
  out.append(reinterpret_cast<const char*>(&little), 2);
}

void Put32(QByteArray& out, quint32 value) {
  const quint32 little = qToLittleEndian(value);
  out.append(reinterpret_cast<const char*>(&little), 4);
}

// BITMAPINFOHEADER, the colour rows bottom up (BGRA), then the AND mask bottom up.
QByteArray DibOf(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  // The width serves as the height too, so images must be square.
  const int size = image.width();
  // Mask rows hold one bit per pixel, padded to 4 bytes: 48 pixels need 8 bytes.
  const int maskRow = (size + 31) / 32 * 4;
  QByteArray dib;
  Put32(dib, 40);
  Put32(dib, static_cast<quint32>(size));
  Put32(dib, static_cast<quint32>(size * 2));  // colour and mask stacked
  Put16(dib, 1);
  Put16(dib, 32);
  Put32(dib, 0);  // BI_RGB
  Put32(dib, static_cast<quint32>(size * size * 4 + maskRow * size));
  for (int i = 0; i < 4; ++i)
    Put32(dib, 0);
  for (int y = size - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < size; ++x)
      Put32(dib, row[x]);  // 0xAARRGGBB: B, G, R, A in the file
  }
  for (int y = size - 1; y >= 0; --y) {
    QByteArray mask(maskRow, '\0');
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < size; ++x) {
      // A set bit means fully transparent, leftmost pixel highest: x = 10 sets 0x20 in byte 1.
      if (qAlpha(row[x]) == 0)
        mask[x / 8] = static_cast<char>(mask[x / 8] | (0x80 >> (x % 8)));
    }
    dib.append(mask);
  }
  return dib;
}

}  // namespace

QByteArray IcoFile(const std::vector<QImage>& images) {
  QByteArray out;
  Put16(out, 0);
  Put16(out, 1);  // an icon, not a cursor
  Put16(out, static_cast<quint16>(images.size()));
  std::vector<QByteArray> dibs;
  for (const QImage& image : images)
    dibs.push_back(DibOf(image));
  // Data starts after the 6-byte header and 16 bytes per entry: at 38 for two images.
  quint32 offset = static_cast<quint32>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = images[i].width();
    // One byte cannot hold 256; the format writes it as 0.
    out.append(static_cast<char>(size >= 256 ? 0 : size));
    out.append(static_cast<char>(size >= 256 ? 0 : size));
    out.append('\0');  // no palette
    out.append('\0');
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, static_cast<quint32>(dibs[i].size()));
    Put32(out, offset);
    offset += static_cast<quint32>(dibs[i].size());
  }
  for (const QByteArray& dib : dibs)
    out.append(dib);
  return out;
}

}  // namespace korvel
