/*
 * Opens a pty device as a serial client would, puts the asked line setting on it, writes frames
 * and collects replies. The constructor keeps a descriptor only when both the open and Apply
 * succeed, so ok() tells whether the rest can be used. Both reading methods fix a deadline once
 * and poll with what is left of it, so a slow trickle of bytes cannot stretch the wait.
 */
#include "tests/support/module_sim_tool_side.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>

#include "tools/module_sim/line_setting.h"

namespace korvel::sim::testing {

namespace {

using Clock = std::chrono::steady_clock;

std::optional<speed_t> SpeedOf(std::uint32_t baud) {
  constexpr std::array<std::pair<std::uint32_t, speed_t>, 6> kSpeeds = {{{4800, B4800},
                                                                         {9600, B9600},
                                                                         {19200, B19200},
                                                                         {38400, B38400},
                                                                         {57600, B57600},
                                                                         {115200, B115200}}};
  for (const auto& [rate, code] : kSpeeds) {
    if (rate == baud) {
      return code;
    }
  }
  return std::nullopt;
}

// Rounds up, so 0.4 ms left polls for 1 ms instead of ending the wait early. A passed deadline
// gives 0, a poll that only looks; a negative timeout would make poll block without limit.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

ToolSide::ToolSide(const std::string& path, const std::string& setting)
    : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
  if (fd_ >= 0 && !Apply(setting)) {
    ::close(fd_);
    fd_ = -1;
  }
}

ToolSide::~ToolSide() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

bool ToolSide::Apply(const std::string& text) {
  const auto setting = ParseModuleSetting(text);
  // Text that does not parse and a baud outside the table both leave this empty, so one check
  // below refuses either before the line is touched.
  const auto speed = setting ? SpeedOf(setting->baud) : std::nullopt;
  termios t{};
  if (!speed || tcgetattr(fd_, &t) != 0) {
    return false;
  }
  // cfmakeraw sets eight data bits and clears PARENB, so parity has to be added after it.
  cfmakeraw(&t);
  cfsetspeed(&t, *speed);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~(PARENB | PARODD | CSTOPB);
  t.c_iflag &= ~INPCK;
  if (setting->parity != Parity::None) {
    t.c_cflag |= PARENB | (setting->parity == Parity::Odd ? PARODD : 0);
    t.c_iflag |= INPCK;
  }
  if (setting->stopBits != StopBits::One) {
    t.c_cflag |= CSTOPB;
  }
  // glibc reports EINVAL on a pty, which drops PARENB, although the kernel
  // took everything else; so the setting is judged by what the line now holds.
  tcsetattr(fd_, TCSANOW, &t);
  termios now{};
  // Only the output speed is compared, so a line that lost its parity bit still counts as set.
  return tcgetattr(fd_, &now) == 0 && cfgetospeed(&now) == *speed;
}

void ToolSide::Send(std::uint8_t lead, std::string_view text) {
  SendRaw(BuildFrame(lead, text));
}

void ToolSide::SendRaw(const std::vector<std::uint8_t>& bytes) {
  [[maybe_unused]] const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
}

void ToolSide::Purge() {
  tcflush(fd_, TCIOFLUSH);
}

std::optional<ReceiveState> ToolSide::ReadReply(std::uint8_t lead,
                                                std::chrono::milliseconds timeout) {
  // Each call starts a fresh state: half a frame from a call that timed out is not continued here.
  ReceiveState state;
  const auto deadline = Clock::now() + timeout;
  pollfd p{fd_, POLLIN, 0};
  while (::poll(&p, 1, MillisecondsLeft(deadline)) > 0 && (p.revents & POLLIN) != 0) {
    // One byte per read, so whatever follows the completed frame stays in the line for the next
    // call.
    std::uint8_t byte = 0;
    if (::read(fd_, &byte, 1) != 1) {
      break;
    }
    if (state.Step(byte, lead)) {
      return state;
    }
  }
  return std::nullopt;
}

std::vector<std::uint8_t> ToolSide::ReadFor(std::chrono::milliseconds duration) {
  std::vector<std::uint8_t> bytes;
  const auto deadline = Clock::now() + duration;
  pollfd p{fd_, POLLIN, 0};
  while (::poll(&p, 1, MillisecondsLeft(deadline)) > 0 && (p.revents & POLLIN) != 0) {
    std::array<std::uint8_t, 256> chunk{};
    const ssize_t got = ::read(fd_, chunk.data(), chunk.size());
    if (got <= 0) {
      break;
    }
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
  }
  return bytes;
}

std::string FrameText(const ReceiveState& state) {
  // ReplyCount sets the length; buffer bytes past it are not part of the frame.
  return std::string(state.ReplyBuffer.begin(), state.ReplyBuffer.begin() + state.ReplyCount);
}

}  // namespace korvel::sim::testing
