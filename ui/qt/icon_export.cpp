// Writes the application icon as PNG files in the freedesktop "hicolor" layout:
// <dir>/<n>x<n>/apps/korvel-tools.png, and with a second argument also as a Windows
// icon file for the Windows program. Run by the build for the install rules.
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>
#include <vector>

#include "ui/qt/ico_file.h"
#include "ui/qt/pictures.h"

namespace {

bool WriteIco(const QString& file) {
  std::vector<QImage> images;
  for (int size : korvel::ApplicationIconSizes())
    images.push_back(korvel::ApplicationIconImage(size));
  QFile out(file);
  const QByteArray bytes = korvel::IcoFile(images);
  return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s <hicolor directory> [<ico file>]\n", argv[0]);
    return 2;
  }
  const QString root = QString::fromLocal8Bit(argv[1]);
  for (int size : korvel::ApplicationIconSizes()) {
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
    const QString file = dir + QStringLiteral("/korvel-tools.png");
    if (!QDir().mkpath(dir) || !korvel::ApplicationIconImage(size).save(file, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  if (argc == 3 && !WriteIco(QString::fromLocal8Bit(argv[2]))) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
