// The terminal the tool runs on is never taken for a module's port: not by its pty's name,
// not as /dev/tty. Each case runs in a child that is a session of its own with a fresh pty
// as its controlling terminal, as a user's shell session has.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/fds/pty.h"
#include "platform/port_map.h"
#include "platform/serial_port.h"

namespace korvel {
namespace {

class OneDevice final : public PortMap {
 public:
  explicit OneDevice(std::string device) : device_(std::move(device)) {}
  std::string DevicePath(std::int32_t) const override { return device_; }

 private:
  std::string device_;
};

// Exit status of the child: 0 when the backend refused `device` as the own terminal.
int OpenInOwnSession(bool throughDevTty) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::string error;
    auto pty = OpenPty(error);
    if (!pty || ::setsid() < 0 || ::ioctl(pty->slave.get(), TIOCSCTTY, 0) != 0)
      ::_exit(2);
    const OneDevice map(throughDevTty ? "/dev/tty" : pty->path);
    auto backend = MakeSerialPortBackend();
    const PortOpenResult opened = backend->Open(map.Resolve(PortId::Com(1)));
    if (!opened.error)
      backend->Close(opened.handle);
    ::_exit(opened.error && opened.error->kind == PortErrorKind::OwnTerminal ? 0 : 1);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(OwnTerminal, IsRefusedByItsName) {
  EXPECT_EQ(OpenInOwnSession(false), 0);
}

TEST(OwnTerminal, IsRefusedAsDevTty) {
  EXPECT_EQ(OpenInOwnSession(true), 0);
}

TEST(OwnTerminal, AnotherPtyIsStillAPort) {
  std::string error;
  auto pty = OpenPty(error);
  ASSERT_TRUE(pty) << error;
  const OneDevice map(pty->path);
  auto backend = MakeSerialPortBackend();
  const PortOpenResult opened = backend->Open(map.Resolve(PortId::Com(1)));
  EXPECT_FALSE(opened.error);
  if (!opened.error)
    backend->Close(opened.handle);
}

}  // namespace
}  // namespace korvel
