#include "ui/qt/event_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <optional>

namespace korvel {

void WaitForPortOrEvents(const PortWaitHandle& port, std::chrono::microseconds limit) {
  // The notifier and the timer only wake the loop; the link reads the byte itself.
  std::optional<QSocketNotifier> readable;
  if (port.watchable)
    readable.emplace(static_cast<qintptr>(port.native), QSocketNotifier::Read);
  QTimer deadline;
  // A coarse timer may fire up to 5 % late, which would stretch the reply window.
  deadline.setTimerType(Qt::PreciseTimer);
  deadline.setSingleShot(true);
  // The timer counts whole milliseconds: round up, never wake before the deadline.
  deadline.start(
      std::chrono::ceil<std::chrono::milliseconds>(std::max(limit, std::chrono::microseconds{0})));
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace korvel
