// Writes the application icon as PNG files in the freedesktop "hicolor" layout:
// <dir>/<n>x<n>/apps/korvel-tools.png. Run by the build for the install rules.
#include <QDir>
#include <QString>
#include <cstdio>

#include "ui/pictures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <hicolor directory>\n", argv[0]);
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
  return 0;
}
