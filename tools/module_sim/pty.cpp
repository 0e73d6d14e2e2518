/*
 * Opens a pseudo-terminal in the order the system needs: the master, then grant and unlock, then
 * the slave by its name, which is made raw. A failing step returns through Fail with the system's
 * reason, and the UniqueFd members close whatever was already open.
 */
#include "tools/module_sim/pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/system_error.h"

namespace korvel::sim {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    Reset();
    // The source is left at -1, so just one owner closes the descriptor.
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void UniqueFd::Reset() {
  if (fd_ >= 0) {
    ::close(fd_);
    // Cleared so that a later Reset or the destructor does not close a number reused since.
    fd_ = -1;
  }
}

namespace {

std::optional<Pty> Fail(std::string& error, const std::string& step) {
  error = step + ": " + SystemErrorMessage(errno);
  return std::nullopt;
}

}  // namespace

std::optional<Pty> OpenPty(std::string& error) {
  Pty pty;
  pty.master = UniqueFd(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!pty.master.valid()) {
    return Fail(error, "posix_openpt");
  }
  if (grantpt(pty.master.get()) != 0 || unlockpt(pty.master.get()) != 0) {
    return Fail(error, "grantpt/unlockpt");
  }
  std::array<char, 128> name{};
  if (ptsname_r(pty.master.get(), name.data(), name.size()) != 0) {
    return Fail(error, "ptsname");
  }
  pty.path = name.data();
  // Without O_NOCTTY the slave could become this process's controlling terminal.
  pty.slave = UniqueFd(::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!pty.slave.valid()) {
    return Fail(error, pty.path);
  }
  termios attributes{};
  if (tcgetattr(pty.slave.get(), &attributes) != 0) {
    return Fail(error, pty.path);
  }
  // Raw before the path is handed out: frames are binary and carry CR.
  cfmakeraw(&attributes);
  if (tcsetattr(pty.slave.get(), TCSANOW, &attributes) != 0) {
    return Fail(error, pty.path);
  }
  return pty;
}

}  // namespace korvel::sim
