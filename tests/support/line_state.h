// A tty's line state as a test compares it: speeds, the four flag words, VMIN and VTIME,
// read from a descriptor or a device, and an unusual state to set before the tool opens it.
#pragma once

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <string>

#include "platform/fds/unique_fd.h"

namespace korvel::test {

struct LineState {
  speed_t inputSpeed = 0;
  speed_t outputSpeed = 0;
  tcflag_t iflag = 0;
  tcflag_t oflag = 0;
  tcflag_t cflag = 0;
  tcflag_t lflag = 0;
  cc_t vmin = 0;
  cc_t vtime = 0;
  bool operator==(const LineState&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const LineState& s) {
  return os << std::hex << "{speed " << s.inputSpeed << "/" << s.outputSpeed << ", iflag "
            << s.iflag << ", oflag " << s.oflag << ", cflag " << s.cflag << ", lflag " << s.lflag
            << std::dec << ", VMIN " << int{s.vmin} << ", VTIME " << int{s.vtime} << "}";
}

inline std::optional<LineState> LineStateOf(int fd) {
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0)
    return std::nullopt;
  return LineState{.inputSpeed = cfgetispeed(&tio),
                   .outputSpeed = cfgetospeed(&tio),
                   .iflag = tio.c_iflag,
                   .oflag = tio.c_oflag,
                   .cflag = tio.c_cflag,
                   .lflag = tio.c_lflag,
                   .vmin = tio.c_cc[VMIN],
                   .vtime = tio.c_cc[VTIME]};
}

// As a fresh descriptor on the device sees it.
inline std::optional<LineState> LineStateOf(const std::string& device) {
  const UniqueFd fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  return fd.valid() ? LineStateOf(fd.get()) : std::nullopt;
}

// Nothing the tool would choose: 2400 baud, odd parity checked, two stop bits, a cooked
// line without echo (an echo would send the module's replies back to it), VMIN 3, VTIME 7.
// A pty keeps the speed, PARODD, CSTOPB and INPCK, and makes its own PARENB and CSIZE.
// Gives the state as the device then holds it, read back.
inline std::optional<LineState> SetUnusualLineState(int fd) {
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0)
    return std::nullopt;
  cfsetispeed(&tio, B2400);
  cfsetospeed(&tio, B2400);
  tio.c_iflag |= INPCK | ICRNL | IXON;
  tio.c_oflag |= OPOST | ONLCR;
  tio.c_cflag |= PARENB | PARODD | CSTOPB;
  tio.c_lflag |= ICANON | ISIG | IEXTEN;
  tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  tio.c_cc[VMIN] = 3;
  tio.c_cc[VTIME] = 7;
  if (::tcsetattr(fd, TCSANOW, &tio) != 0)
    return std::nullopt;
  return LineStateOf(fd);
}

inline std::optional<LineState> SetUnusualLineState(const std::string& device) {
  const UniqueFd fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  return fd.valid() ? SetUnusualLineState(fd.get()) : std::nullopt;
}

}  // namespace korvel::test
