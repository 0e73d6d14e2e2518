#include "ui/qt/pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace korvel {
namespace {

QImage Transparent(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

QImage ChineseWordPicture(const QString& word) {
  QImage image = Transparent(34, 16);
  QPainter painter(&image);
  QFont font;
  // The bitmap strikes of the "Sharp" face stay crisp at this small size.
  font.setFamilies({"WenQuanYi Zen Hei Sharp", "WenQuanYi Zen Hei", "Noto Sans CJK SC"});
  font.setPixelSize(15);
  painter.setFont(font);
  painter.setPen(QColor(255, 0, 0));
  painter.drawText(image.rect(), Qt::AlignCenter, word);
  return image;
}

}  // namespace

QImage MagnifierPicture() {
  QImage image = Transparent(16, 16);
  const double cx = 6.0, cy = 6.0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const double d = std::hypot(x - cx, y - cy);
      if (d <= 3.6) {
        image.setPixelColor(x, y, (x + y) % 2 == 0 ? QColor(0, 255, 255) : QColor(255, 255, 255));
      } else if (d <= 5.3) {
        // The ring, darker on its lower right.
        image.setPixelColor(x, y, x + y > 13 ? QColor(96, 96, 96) : QColor(160, 160, 160));
      } else if (x >= 9 && y >= 9 && std::abs(x - y) <= 1 && x <= 15 && y <= 15) {
        image.setPixelColor(x, y, x == y ? QColor(0, 0, 255) : QColor(0, 0, 128));
      }
    }
  }
  return image;
}

QImage SimplifiedChinesePicture() {
  return ChineseWordPicture(QStringLiteral("簡体"));
}

QImage TraditionalChinesePicture() {
  return ChineseWordPicture(QStringLiteral("繁體"));
}

QImage ExitPicture() {
  QImage image = Transparent(16, 16);
  QPainter painter(&image);
  // Door frame and the open door leaf.
  painter.fillRect(QRect(2, 2, 8, 13), QColor(64, 64, 64));
  painter.fillRect(QRect(3, 3, 6, 11), QColor(255, 255, 255));
  QPolygon leaf;
  leaf << QPoint(3, 3) << QPoint(7, 5) << QPoint(7, 15) << QPoint(3, 13);
  painter.setPen(QColor(96, 48, 0));
  painter.setBrush(QColor(176, 104, 32));
  painter.drawPolygon(leaf);
  painter.fillRect(QRect(6, 9, 1, 2), QColor(255, 215, 0));
  // The green arrow leading out to the right.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 160, 0));
  QPolygon arrow;
  arrow << QPoint(9, 7) << QPoint(12, 7) << QPoint(12, 4) << QPoint(16, 8) << QPoint(12, 12)
        << QPoint(12, 9) << QPoint(9, 9);
  painter.drawPolygon(arrow);
  return image;
}

QImage GreyedPicture(const QImage& picture) {
  QImage grey = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < grey.height(); ++y) {
    for (int x = 0; x < grey.width(); ++x) {
      const QColor c = grey.pixelColor(x, y);
      if (c.alpha() == 0)
        continue;
      // Light shades of grey only, so the picture reads as inactive.
      const int level = 128 + qGray(c.rgb()) / 3;
      grey.setPixelColor(x, y, QColor(level, level, level, c.alpha()));
    }
  }
  return grey;
}

std::vector<int> ApplicationIconSizes() {
  return {16, 24, 32, 48, 64, 72, 128};
}

QImage ApplicationIconImage(int size) {
  QImage image = Transparent(size, size);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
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
