#include "ui/qt/event_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

namespace korvel {

PortOrEventWait::PortOrEventWait() : timer_(MakeWakeTimer()) {
  // Always watched: the timer is readable only between a Set and its Clear.
  if (const PortWaitHandle handle = timer_->Handle(); handle.watchable)
    expired_.emplace(static_cast<qintptr>(handle.native), QSocketNotifier::Read);
}

void PortOrEventWait::Wait(const PortWaitHandle& port, std::chrono::microseconds limit) {
  // The notifiers only wake the loop; the link reads the byte itself.
  std::optional<QSocketNotifier> readable;
  if (port.watchable)
    readable.emplace(static_cast<qintptr>(port.native), QSocketNotifier::Read);
  limit = std::max(limit, std::chrono::microseconds{0});
  if (expired_) {
    timer_->Set(limit);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    timer_->Clear();
    return;
  }
  QTimer deadline;
  // A coarse timer may fire up to 5 % late, which would stretch the reply window.
  deadline.setTimerType(Qt::PreciseTimer);
  deadline.setSingleShot(true);
  // The timer counts whole milliseconds: round up, never wake before the deadline.
  deadline.start(std::chrono::ceil<std::chrono::milliseconds>(limit));
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace korvel
