// Serial device servers for the tests: Debian's ser2net on loopback, serving one pty (a
// simulated module's) over RFC 2217 and over raw TCP, with a configuration written into the
// build tree, ended by its pid; and a server played in this process by a script, for what no
// real server does on demand.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/detail/network_port/rfc2217.h"
#include "platform/fds/unique_fd.h"
#include "tools/module_sim/module_responder.h"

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

// The socket address of `host` (an IPv4 or IPv6 address) and `port`, its size in `size`.
sockaddr_storage SocketAddressOf(const std::string& host, std::uint16_t port, socklen_t& size);

// An address that takes no connection: a listener on `host` at `port` (0: a free one) whose
// queue is full, so every further connect waits for an answer that never comes. Held while
// the value lives.
class SilentListener {
 public:
  explicit SilentListener(const std::string& host = "127.0.0.1", std::uint16_t port = 0);
  std::uint16_t port() const { return port_; }

 private:
  UniqueFd listener_;
  UniqueFd queued_;
  std::uint16_t port_ = 0;
};

// What a scripted server does. RFC 2217: whether the opening's purge and the line setting are
// acknowledged, how late each line-setting acknowledgement comes, and one command answered
// with another value than asked (baud rate 0, 5 data bits, odd parity, 2 stop bits).
struct ServerScript {
  bool rfc2217 = true;  // else raw TCP
  bool answerPurge = true;
  bool answerLineSetting = true;
  std::chrono::milliseconds ackDelay{0};
  std::optional<rfc2217::Command> wrongValue = std::nullopt;
  // The module behind the server, answering every frame at any setting; none: nothing answers.
  std::optional<sim::ModuleContent> module = std::nullopt;
  // What the line does from the module's first reply on (without a module: from the line
  // setting's acknowledgement, or the connection over raw TCP): go on answering, send bytes
  // without end, 0xFF without end, open a subnegotiation that never closes, or reset.
  enum class Then { Answer, Stream, StreamFF, UnclosedSub, Reset };
  Then then = Then::Answer;
  // Turns every client away as a server whose line is held does, but after a greeting of
  // options longer than one read of the client, and with a reset: the client answers the
  // greeting after the reset came, and must still find the server's words.
  bool turnAway = false;
};

// A device server on loopback played by a ServerScript on a thread of its own, one client at
// a time, each served from the start.
class ScriptedServer {
 public:
  // Listens on `host` (an IPv4 or IPv6 address) at `port`; 0: a free one.
  explicit ScriptedServer(ServerScript script, const std::string& host = "127.0.0.1",
                          std::uint16_t port = 0);
  ~ScriptedServer();  // ends the thread, and the connection of a client still there
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "rfc2217://127.0.0.1:N" or "tcp://127.0.0.1:N".
  std::string Address() const;
  // Waits until the script's trouble began (an acknowledgement held back, the line turned);
  // false when it did not within `timeout`.
  bool WaitForTrouble(std::chrono::milliseconds timeout);

  // What the last client sent and when: every byte, the last line-setting acknowledgement
  // and the first byte for the module.
  struct Heard {
    std::vector<std::uint8_t> bytes;
    std::chrono::steady_clock::time_point acknowledged;
    std::chrono::steady_clock::time_point dataCame;
  };
  Heard heard();

 private:
  class Session;
  void Run();
  // Waits `duration`, or less when the server ends.
  void Pause(std::chrono::milliseconds duration);
  void MarkTrouble();

  ServerScript script_;
  UniqueFd listener_;
  std::uint16_t port_ = 0;
  std::string host_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool trouble_ = false;
  Heard heard_;
  std::atomic<bool> ending_{false};
  std::thread thread_;
};

}  // namespace korvel::test
