#include "ui/qt/cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace korvel {

void SetScreenCursor(ScreenCursor cursor) {
  if (cursor == ScreenCursor::Hourglass) {
    if (QGuiApplication::overrideCursor() == nullptr) {
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
      QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
    }
    return;
  }
  // Qt keeps override cursors on a stack; the default cursor means none at all.
  while (QGuiApplication::overrideCursor() != nullptr)
    QGuiApplication::restoreOverrideCursor();
}

ScreenCursor CurrentScreenCursor() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor != nullptr && cursor->shape() == Qt::WaitCursor ? ScreenCursor::Hourglass
                                                                : ScreenCursor::Default;
}

}  // namespace korvel
