// Seam for the TCP connection to a serial device server: one backend per OS (POSIX sockets,
// Winsock), so the network port above it never sees which one runs.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/port_error.h"
#include "platform/serial_port.h"

namespace korvel {

struct SocketConnectResult {
  PortHandle handle = kInvalidPortHandle;
  std::optional<PortError> error;  // why, exactly when handle is invalid
};

// Connects to host:port with Nagle's algorithm off, so that every write leaves at once as a
// segment of its own. A refused connection, an unknown host and no answer within `limit`
// are all NoDevice; the wait never goes past `limit`.
SocketConnectResult ConnectTcp(const std::string& host, std::uint16_t port,
                               std::chrono::milliseconds limit);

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
