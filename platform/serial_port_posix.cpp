// POSIX backend of the serial port seam: a port is the tty device the port map resolved it
// to, held exclusively while open, read one byte at a time.
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <thread>
#include <utility>

#include "platform/detail/serial_port/local_port.h"
#include "platform/detail/serial_timing.h"
#include "platform/fds/unique_fd.h"
#include "platform/line_setting.h"
#include "platform/serial_port.h"

namespace korvel {

namespace {

using SteadyClock = std::chrono::steady_clock;

int FdOf(PortHandle handle) {
  return static_cast<int>(handle);
}

// Blocking mode, a tty, and held by us alone; gives 0 or the errno that refused it.
int TakeExclusive(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    return errno;
  }
  if (!::isatty(fd)) {
    return ENOTTY;  // never write frames into a plain file
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    return errno == EWOULDBLOCK ? EBUSY : errno;
  }
  // Another program's exclusive mode refuses every open but root's; refuse root's too.
  // Our own close clears the mode, so a set mode is never ours.
  int exclusive = 0;
  if (::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) {
    return EBUSY;
  }
  if (::ioctl(fd, TIOCEXCL) != 0) {
    return errno;
  }
  return 0;
}

// The driver's error counts, kept since it started for every program that used the line;
// nothing where it keeps none (a pty refuses with EINVAL or ENOTTY).
std::optional<serial_icounter_struct> DriverCounts(int fd) {
  serial_icounter_struct counts{};
  if (::ioctl(fd, TIOCGICOUNT, &counts) != 0) {
    return std::nullopt;
  }
  return counts;
}

// How far a driver's counter moved; its int wraps, so the difference is taken modulo 2^32.
std::uint64_t Since(int now, int then) {
  return static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(then);
}

// Pads a read that ended early (hang-up, error) to its full wait, so no caller spins.
void SleepUntil(SteadyClock::time_point deadline) {
  std::this_thread::sleep_until(deadline);
}

class PosixSerialPort final : public SerialPortBackend {
 public:
  PortOpenResult Open(const ResolvedPort& port) override {
    PortOpenResult result;
    if (port.device.empty()) {
      result.error = PortError{PortErrorKind::NoDevice};
      return result;
    }
    UniqueFd fd(::open(port.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
      result.error = PortErrorFromErrno(errno);
      return result;
    }
    // The session's own terminal (/dev/tty, or the console the tool was started on) is
    // never probed: the frames would land on the user's screen and it would be left raw.
    if (::tcgetsid(fd.get()) != -1) {
      result.error = PortError{PortErrorKind::OwnTerminal};
      return result;
    }
    if (const int error = TakeExclusive(fd.get()); error != 0) {
      result.error = PortErrorFromErrno(error);
      return result;
    }
    // The line as found, so Close hands it back as it was: speed, framing, modes and all.
    termios found{};
    if (::tcgetattr(fd.get(), &found) == 0) {
      found_[fd.get()] = found;
    }
    // The counts as found, so ours start at 0 with this open.
    if (const auto counts = DriverCounts(fd.get())) {
      countedFrom_[fd.get()] = *counts;
    }
    result.handle = fd.Release();
    return result;
  }

  PortTimeouts GetTimeouts(PortHandle handle) override {
    PortTimeouts timeouts;
    termios tio{};
    if (::tcgetattr(FdOf(handle), &tio) == 0) {
      timeouts.values[0] = tio.c_cc[VMIN];
      timeouts.values[1] = tio.c_cc[VTIME];
    }
    return timeouts;
  }

  bool SetTimeouts(PortHandle handle, const PortTimeouts& timeouts) override {
    return WriteReadTimeouts(handle, static_cast<cc_t>(timeouts.values[0]),
                             static_cast<cc_t>(timeouts.values[1]));
  }

  // A read never blocks by itself; the 1 ms wait is the poll in ReadByte.
  bool SetWorkingTimeouts(PortHandle handle) override { return WriteReadTimeouts(handle, 0, 0); }

  bool ApplyLineSetting(PortHandle handle, const char* setting) override {
    const auto parsed = ParseLineSetting(setting != nullptr ? setting : "");
    termios tio{};
    if (!parsed || ::tcgetattr(FdOf(handle), &tio) != 0 || !ToTermios(*parsed, tio)) {
      return false;
    }
    return ::tcsetattr(FdOf(handle), TCSANOW, &tio) == 0;
  }

  bool Purge(PortHandle handle) override { return ::tcflush(FdOf(handle), TCIOFLUSH) == 0; }

  bool Write(PortHandle handle, const std::uint8_t* data, std::size_t count) override;
  bool ReadByte(PortHandle handle, std::uint8_t& byte) override;
  void WaitReadable(PortHandle handle, std::chrono::microseconds limit) override;

  // The descriptor itself: poll() or a window's socket notifier watches it.
  PortWaitHandle WaitHandle(PortHandle handle) override {
    return handle < 0 ? PortWaitHandle{} : PortWaitHandle{.watchable = true, .native = handle};
  }

  LineErrors ReadLineErrors(PortHandle handle) override;

  void Close(PortHandle handle) override {
    if (handle < 0) {
      return;
    }
    countedFrom_.erase(handle);
    // At once, not after a drain: every exchange has had its reply or its window, so the
    // line is idle, and a drain could hang on an adapter that stopped taking bytes.
    if (const auto found = found_.find(handle); found != found_.end()) {
      ::tcsetattr(FdOf(handle), TCSANOW, &found->second);
      found_.erase(found);
    }
    ::ioctl(FdOf(handle), TIOCNXCL);  // a pty peer keeps the tty alive, and the flag with it
    ::close(FdOf(handle));
  }

 private:
  static bool WriteReadTimeouts(PortHandle handle, cc_t vmin, cc_t vtime) {
    termios tio{};
    if (::tcgetattr(FdOf(handle), &tio) != 0) {
      return false;
    }
    tio.c_cc[VMIN] = vmin;
    tio.c_cc[VTIME] = vtime;
    return ::tcsetattr(FdOf(handle), TCSANOW, &tio) == 0;
  }

  // Each open port's line state as Open found it.
  std::map<PortHandle, termios> found_;
  // Each open port's driver counts as Open found them, where the driver keeps any.
  std::map<PortHandle, serial_icounter_struct> countedFrom_;
};

LineErrors PosixSerialPort::ReadLineErrors(PortHandle handle) {
  const auto from = countedFrom_.find(handle);
  const auto now = from != countedFrom_.end() ? DriverCounts(FdOf(handle)) : std::nullopt;
  if (!now) {
    return std::nullopt;
  }
  const serial_icounter_struct& then = from->second;
  return LineErrorCounts{
      .framing = Since(now->frame, then.frame),
      .parity = Since(now->parity, then.parity),
      .overrun = Since(now->overrun, then.overrun) + Since(now->buf_overrun, then.buf_overrun),
      .breaks = Since(now->brk, then.brk),
  };
}

// Waits for room before each piece, so a peer that stops reading cannot hang the caller.
bool PosixSerialPort::Write(PortHandle handle, const std::uint8_t* data, std::size_t count) {
  if (handle < 0) {
    return false;
  }
  const auto deadline = SteadyClock::now() + timing::kWriteLimit;
  std::size_t done = 0;
  while (done < count) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0) {
      return false;
    }
    pollfd pfd{FdOf(handle), POLLOUT, 0};
    const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) {
      continue;  // a signal (Ctrl-C) must not cut a frame: its stop waits for the frame's end
    }
    if (ready <= 0 || (pfd.revents & POLLOUT) == 0) {
      return false;
    }
    const ssize_t written = ::write(FdOf(handle), data + done, count - done);
    if (written < 0 && errno != EINTR) {
      return false;
    }
    done += written > 0 ? static_cast<std::size_t>(written) : 0;
  }
  return true;
}

bool PosixSerialPort::ReadByte(PortHandle handle, std::uint8_t& byte) {
  const auto deadline = SteadyClock::now() + timing::kReadWait;
  pollfd pfd{FdOf(handle), POLLIN, 0};
  const int ready = ::poll(&pfd, 1, static_cast<int>(timing::kReadWait.count()));
  if (ready > 0 && (pfd.revents & POLLIN) != 0 && ::read(FdOf(handle), &byte, 1) == 1) {
    return true;
  }
  SleepUntil(deadline);  // POLLHUP, POLLERR and EIO come back at once
  return false;
}

// One ppoll() for the whole wait, to the microsecond, instead of one per millisecond. A closed port
// (-1) is ignored by poll(), which then just sleeps out the limit; a signal ends the wait early.
void PosixSerialPort::WaitReadable(PortHandle handle, std::chrono::microseconds limit) {
  pollfd pfd{handle < 0 ? -1 : FdOf(handle), POLLIN, 0};
  const auto micros = std::max<std::int64_t>(limit.count(), 0);
  const timespec wait{static_cast<time_t>(micros / 1000000),
                      static_cast<long>(micros % 1000000) * 1000};
  ::ppoll(&pfd, 1, &wait, nullptr);
}

}  // namespace

std::unique_ptr<SerialPortBackend> MakeLocalSerialPort() {
  return std::make_unique<PosixSerialPort>();
}

}  // namespace korvel
