// The Windows program's icon file: the seven sizes of the application icon, drawn by the
// same code as the Linux icon, and the committed copy the Windows build uses up to date.
#include <gtest/gtest.h>

#include <QFile>

#include "ui/qt/ico_file.h"
#include "ui/qt/pictures.h"

namespace korvel {
namespace {

std::vector<QImage> IconImages() {
  std::vector<QImage> images;
  for (int size : ApplicationIconSizes())
    images.push_back(ApplicationIconImage(size));
  return images;
}

quint32 Le32(const QByteArray& bytes, int at) {
  return static_cast<quint8>(bytes[at]) | static_cast<quint8>(bytes[at + 1]) << 8 |
         static_cast<quint8>(bytes[at + 2]) << 16 |
         static_cast<quint32>(static_cast<quint8>(bytes[at + 3])) << 24;
}

TEST(WindowsIcon, HoldsEverySizeAs32BitImagesWithAlphaAndMask) {
  const QByteArray ico = IcoFile(IconImages());
  ASSERT_GE(ico.size(), 6);
  EXPECT_EQ(ico[2], 1);  // an icon
  ASSERT_EQ(ico[4], 7);
  for (int i = 0; i < 7; ++i) {
    const int entry = 6 + 16 * i;
    const int size = ApplicationIconSizes()[static_cast<std::size_t>(i)];
    EXPECT_EQ(static_cast<quint8>(ico[entry]), size);
    EXPECT_EQ(ico[entry + 6], 32);  // bits per pixel
    const quint32 length = Le32(ico, entry + 8);
    const quint32 offset = Le32(ico, entry + 12);
    ASSERT_LE(offset + length, static_cast<quint32>(ico.size()));
    const int maskRow = (size + 31) / 32 * 4;
    EXPECT_EQ(length, 40u + static_cast<quint32>(size * size * 4 + maskRow * size));
    EXPECT_EQ(Le32(ico, static_cast<int>(offset) + 8), static_cast<quint32>(2 * size));
  }
}

TEST(WindowsIcon, CornerIsTransparentAndCentreOpaque) {
  const QByteArray ico = IcoFile({ApplicationIconImage(32)});
  const int pixels = 6 + 16 + 40;
  // Rows run bottom up; each pixel is B, G, R, A.
  EXPECT_EQ(static_cast<quint8>(ico[pixels + 3]), 0);                         // bottom left
  EXPECT_EQ(static_cast<quint8>(ico[pixels + (16 * 32 + 16) * 4 + 3]), 255);  // centre
  const int mask = pixels + 32 * 32 * 4;
  EXPECT_EQ(static_cast<quint8>(ico[mask]) & 0x80, 0x80);  // the transparent corner masked
}

TEST(WindowsIcon, CommittedCopyMatchesTheDrawing) {
  QFile committed(QStringLiteral(KORVEL_WINDOWS_ICON));
  ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
  EXPECT_TRUE(committed.readAll() == IcoFile(IconImages()))
      << "ui/win32/korvel-tools.ico is out of date: copy ui/qt/icons/korvel-tools.ico of a Linux "
         "build tree there";
}

}  // namespace
}  // namespace korvel
