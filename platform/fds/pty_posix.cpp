/*
 * Builds the pty in the order the system needs: the slave can be opened by name only once the
 * master is granted and unlocked. A failing step leaves at once through Fail, and the UniqueFds of
 * the local Pty close whatever was already open.
 */
#include "platform/fds/pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>

#include <array>
#include <cerrno>

#include "platform/system_error.h"

namespace korvel {

namespace {

std::optional<Pty> Fail(std::string& error, const std::string& step) {
  error = step + ": " + SystemErrorMessage(errno);
  return std::nullopt;
}

}  // namespace

std::optional<Pty> OpenPty(std::string& error, PtyOptions options) {
  Pty pty;
  const int blocking = options.nonBlockingMaster ? O_NONBLOCK : 0;
  pty.master = UniqueFd(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | blocking));
  if (!pty.master.valid()) {
    return Fail(error, "posix_openpt");
  }
  if (::grantpt(pty.master.get()) != 0 || ::unlockpt(pty.master.get()) != 0) {
    return Fail(error, "grantpt/unlockpt");
  }
  std::array<char, 128> name{};
  if (::ptsname_r(pty.master.get(), name.data(), name.size()) != 0) {
    return Fail(error, "ptsname");
  }
  pty.path = name.data();
  // O_NONBLOCK is left out whatever the options say; O_NOCTTY keeps the slave from becoming the
  // process's controlling terminal.
  pty.slave = UniqueFd(::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!pty.slave.valid()) {
    return Fail(error, pty.path);
  }
  if (!options.rawSlave) {
    return pty;
  }
  // Read first because cfmakeraw changes only some flags and keeps the rest.
  termios attributes{};
  if (::tcgetattr(pty.slave.get(), &attributes) != 0) {
    return Fail(error, pty.path);
  }
  // Raw before the path is handed out, so no byte is ever translated.
  ::cfmakeraw(&attributes);
  if (::tcsetattr(pty.slave.get(), TCSANOW, &attributes) != 0) {
    return Fail(error, pty.path);
  }
  return pty;
}

}  // namespace korvel
