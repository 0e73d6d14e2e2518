/*
 * Turns the program's drawn pictures into Qt images and paints the application icon. DrawAt gives
 * PictureImage either finished pixels or a word still to be written; both become an ARGB32 image,
 * which is greyed on request and then marked with its scale. The icon is painted anew for each
 * size, and no state is kept between calls.
 */
#include "ui/qt/pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <variant>

namespace korvel {
namespace {

QImage Transparent(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it must be filled before anything is painted over it.
  image.fill(Qt::transparent);
  return image;
}

QImage ImageOf(const PicturePixels& pixels) {
  QImage image(pixels.width, pixels.height, QImage::Format_ARGB32);
  for (int y = 0; y < pixels.height; ++y) {
    // The pixels lie row after row without gaps, so argb must hold width times height values: at
    // width 16, row 2 starts at index 32.
    const auto row = pixels.argb.begin() + static_cast<std::ptrdiff_t>(y) * pixels.width;
    std::copy(row, row + pixels.width, reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
  }
  return image;
}

PicturePixels PixelsOf(const QImage& picture) {
  // The rows are read as 32-bit values below, which holds only in a 32-bit format.
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  PicturePixels pixels{image.width(), image.height(), {}};
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    pixels.argb.insert(pixels.argb.end(), row, row + image.width());
  }
  return pixels;
}

// The word measured in device pixels, written at that size: a font's own pixels there,
// not a copy of smaller ones made larger.
QImage ImageOf(const WordDrawing& word) {
  QImage image = Transparent(word.width, word.height);
  QPainter painter(&image);
  QStringList families;
  for (const char* face : kWordFaces)
    families << QString::fromLatin1(face);
  QFont font;
  font.setFamilies(families);
  font.setPixelSize(word.pixelSize);
  painter.setFont(font);
  painter.setPen(QColor(word.colour.red, word.colour.green, word.colour.blue));
  painter.drawText(image.rect(), Qt::AlignCenter,
                   QString::fromUtf8(word.utf8.data(), static_cast<qsizetype>(word.utf8.size())));
  return image;
}

}  // namespace

QImage PictureImage(Picture picture, qreal scale, PictureLook look) {
  const DrawnPicture drawn = DrawAt(picture, scale);
  const auto* word = std::get_if<WordDrawing>(&drawn);
  QImage image = word != nullptr ? ImageOf(*word) : ImageOf(std::get<PicturePixels>(drawn));
  // Words are greyed as pixels too, after they have been written.
  if (look == PictureLook::Greyed)
    image = ImageOf(Greyed(PixelsOf(image)));
  // Comes last because greying builds a new image with a ratio of 1. At scale 2, a 32 pixel image
  // then takes up 16 units.
  image.setDevicePixelRatio(scale);
  return image;
}

std::vector<int> ApplicationIconSizes() {
  // The icon file is made from these sizes too, and it allows at most 256.
  return {16, 24, 32, 48, 64, 72, 128};
}

QImage ApplicationIconImage(int size) {
  QImage image = Transparent(size, size);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // All coordinates below are on a 128 unit grid. At size 32 the factor is 0.25, so the 116 unit
  // tile becomes 29 pixels and its 4 unit outline 1 pixel.
  painter.scale(size / 128.0, size / 128.0);
  // Body of the reader: a rounded blue tile.
  QLinearGradient body(0, 0, 0, 128);
  body.setColorAt(0, QColor(40, 90, 200));
  body.setColorAt(1, QColor(10, 36, 106));
  painter.setPen(QPen(QColor(8, 24, 72), 4));
  painter.setBrush(body);
  painter.drawRoundedRect(QRectF(6, 6, 116, 116), 22, 22);
  // A card going into the reader's slot.
  painter.save();
  // Moves the origin to the card's centre before tilting it, so the card turns about itself.
  painter.translate(58, 62);
  painter.rotate(-18);
  painter.setPen(QPen(QColor(60, 60, 60), 3));
  painter.setBrush(QColor(250, 250, 240));
  painter.drawRoundedRect(QRectF(-40, -26, 80, 52), 8, 8);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(220, 170, 40));
  painter.drawRoundedRect(QRectF(-30, -12, 20, 16), 3, 3);
  painter.setBrush(QColor(120, 120, 120));
  painter.drawRect(QRectF(0, -10, 30, 5));
  painter.drawRect(QRectF(0, 2, 22, 5));
  painter.restore();
  // The slot and the status lamp.
  painter.setPen(Qt::NoPen);
  // Painted after the card, so the slot covers its lower left corner and the card seems to go in.
  painter.setBrush(QColor(4, 12, 40));
  painter.drawRoundedRect(QRectF(16, 92, 96, 12), 6, 6);
  painter.setPen(QPen(Qt::black, 3));
  painter.setBrush(QColor(255, 255, 0));
  painter.drawEllipse(QRectF(92, 14, 22, 22));
  return image;
}

QIcon ApplicationIcon() {
  QIcon icon;
  for (int size : ApplicationIconSizes())
    icon.addPixmap(QPixmap::fromImage(ApplicationIconImage(size)));
  return icon;
}

}  // namespace korvel
