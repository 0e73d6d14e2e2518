// A real serial device server for the tests: Debian's ser2net on loopback, serving one pty
// (a simulated module's) over RFC 2217 and over raw TCP, with a configuration written into
// the build tree, ended by its pid.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/fds/unique_fd.h"

namespace korvel::test {

// Where ser2net is, or "" when it is not installed.
std::string Ser2netPath();

// A free TCP port on 127.0.0.1 at the moment of asking.
std::uint16_t FreeLoopbackPort();

class DeviceServer {
 public:
  // Serves `device` with the line at `serialSetting` in ser2net's form ("9600n81") until the
  // client sets another; nullptr and the reason in `why` when it did not start.
  static std::unique_ptr<DeviceServer> Start(const std::string& device,
                                             const std::string& serialSetting,
                                             const std::filesystem::path& folder, std::string& why);
  ~DeviceServer();  // ends ser2net by its pid and waits for it
  DeviceServer(const DeviceServer&) = delete;
  DeviceServer& operator=(const DeviceServer&) = delete;

  std::string Rfc2217Address() const;  // "rfc2217://127.0.0.1:N"
  std::string RawAddress() const;      // "tcp://127.0.0.1:M"
  std::uint16_t rfc2217Port() const { return rfc2217Port_; }
  // Ends the server at once, as a cabinet that lost its power.
  void Kill();

 private:
  DeviceServer() = default;
  pid_t pid_ = -1;
  std::uint16_t rfc2217Port_ = 0;
  std::uint16_t rawPort_ = 0;
};

// A client of another program holding `port` on 127.0.0.1 (closed with the value).
UniqueFd ConnectLoopback(std::uint16_t port);

// An address that takes no connection: a listener whose queue is full, so every further
// connect waits for an answer that never comes. Held while the value lives.
class SilentListener {
 public:
  SilentListener();
  std::uint16_t port() const { return port_; }

 private:
  UniqueFd listener_;
  UniqueFd queued_;
  std::uint16_t port_ = 0;
};

}  // namespace korvel::test
