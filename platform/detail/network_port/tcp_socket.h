// Seam for the TCP connection to a serial device server: one backend per OS (POSIX sockets,
// Winsock), so the network port above it never sees which one runs. The connect itself
// (tcp_connect.cpp) is the same on both: it only waits on the backend's steps.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/port_error.h"
#include "platform/serial_port.h"

namespace korvel {

struct SocketConnectResult {
  PortHandle handle = kInvalidPortHandle;
  std::optional<PortError> error;  // why, exactly when handle is invalid
};

// One address of a server as the system gave it (a socket address record, IPv4 or IPv6).
struct SocketAddress {
  std::array<std::uint8_t, 128> bytes{};
  std::size_t size = 0;
};

struct ResolvedHost {
  std::vector<SocketAddress> addresses;  // in the system's order of preference
  std::optional<PortError> error;        // why there are none
};

// Looks up `host` (a name or an address) with `port`. Takes as long as the system's resolver
// takes, which a DNS server that does not answer makes seconds: ConnectTcp runs it beside its
// own bounded wait.
ResolvedHost ResolveHost(const std::string& host, std::uint16_t port);

// Connects within `limit` in all, Nagle's algorithm off, so that every write leaves at once as
// a segment of its own. `lookUp` gives the addresses; it runs on a thread of its own, which
// may outlive the call, so it must own what it uses. Each address is tried in turn, each with
// an equal share of what is left of the limit, so one that never answers leaves time for the
// next. A refused connection, an unknown host and no answer within `limit` are all NoDevice;
// a stop asked for ends the wait within timing::kStopLook with the system's "interrupted".
SocketConnectResult ConnectTcp(std::function<ResolvedHost()> lookUp,
                               std::chrono::milliseconds limit, const StopRequest& stop);

// A connection begun without waiting (the handle), or why it could not begin.
SocketConnectResult BeginConnect(const SocketAddress& address);

enum class ConnectState { Pending, Connected, Failed };
struct ConnectProgress {
  ConnectState state = ConnectState::Pending;
  std::optional<PortError> error;  // with Failed
};

// Waits up to `limit` for a begun connection to be taken or refused.
ConnectProgress AwaitConnect(PortHandle socket, std::chrono::microseconds limit);

// The system's own error for a connection that was not taken in time, or one given up
// because a stop was asked for.
enum class SocketGiveUp { TimedOut, Interrupted };
PortError GiveUpError(SocketGiveUp why);

enum class SocketReadState { Data, Idle, Closed };

struct SocketRead {
  SocketReadState state = SocketReadState::Idle;
  std::size_t count = 0;  // bytes stored, with Data
};

// Waits up to `limit` for bytes and stores what has come, up to into.size(). Closed when the
// peer ended the connection or it failed.
SocketRead ReadSocket(PortHandle socket, std::span<std::uint8_t> into,
                      std::chrono::microseconds limit);

// One send without waiting: the bytes taken (0 when there is no room now), nothing when the
// connection failed.
std::optional<std::size_t> SendSome(PortHandle socket, std::span<const std::uint8_t> bytes);

// Waits up to `limit` for room to send; false when none came.
bool WaitWritable(PortHandle socket, std::chrono::microseconds limit);

// What a window may watch for the socket's bytes (the descriptor on POSIX; nothing on Windows).
PortWaitHandle SocketWaitHandle(PortHandle socket);

void CloseSocket(PortHandle socket);

}  // namespace korvel
