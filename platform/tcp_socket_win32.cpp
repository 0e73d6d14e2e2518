// Windows backend of the TCP seam: Winsock, with a non-blocking connect bounded by select().
// Each connection holds one Winsock start-up of its own, given back when it is closed.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

#include "platform/port_error_win32.h"
#include "platform/tcp_socket.h"

namespace korvel {

namespace {

SOCKET SocketOf(PortHandle handle) {
  return static_cast<SOCKET>(handle);
}

// True when the socket became ready for `write` (or reading) within `limit`.
bool Ready(SOCKET socket, bool write, std::chrono::microseconds limit) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(socket, &set);
  // Winsock reports a failed non-blocking connect in the exception set, not in the write set.
  // Without this set a refused connection would wait out the whole limit. So true can also mean
  // failed, and ConnectTcp asks SO_ERROR which it was.
  fd_set failed;
  FD_ZERO(&failed);
  FD_SET(socket, &failed);
  const auto micros = std::max<std::int64_t>(limit.count(), 0);
  timeval wait{static_cast<long>(micros / 1000000), static_cast<long>(micros % 1000000)};
  const int ready = ::select(0, write ? nullptr : &set, write ? &set : nullptr, &failed, &wait);
  return ready > 0;
}

// Ends a connect that failed after WSAStartup succeeded: closes the socket if there is one and
// gives the start-up back. The error code comes in as an argument because these calls may replace
// the thread's last error.
SocketConnectResult Refused(SOCKET socket, int error) {
  if (socket != INVALID_SOCKET) {
    ::closesocket(socket);
  }
  ::WSACleanup();
  return {.handle = kInvalidPortHandle,
          .error = PortErrorFromLastError(static_cast<std::uint32_t>(error))};
}

}  // namespace

SocketConnectResult ConnectTcp(const std::string& host, std::uint16_t port,
                               std::chrono::milliseconds limit) {
  WSADATA data{};
  if (const int error = ::WSAStartup(MAKEWORD(2, 2), &data); error != 0) {
    // Not through Refused: a start-up that failed must not be matched by a WSACleanup.
    return {.handle = kInvalidPortHandle,
            .error = PortErrorFromLastError(static_cast<std::uint32_t>(error))};
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // On Windows getaddrinfo() returns a Winsock error code itself, so it goes to Refused as it is.
  if (const int error = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
      error != 0) {
    return Refused(INVALID_SOCKET, error);
  }
  const SOCKET socket = ::socket(found->ai_family, SOCK_STREAM, IPPROTO_TCP);
  if (socket == INVALID_SOCKET) {
    ::freeaddrinfo(found);
    return Refused(socket, ::WSAGetLastError());
  }
  // Set before connect(), which then returns at once and leaves the waiting to Ready. The socket
  // stays non-blocking, and ReadSocket and SendSome count on that when they test for
  // WSAEWOULDBLOCK.
  u_long nonBlocking = 1;
  ::ioctlsocket(socket, FIONBIO, &nonBlocking);
  const BOOL on = TRUE;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  int error = 0;
  if (::connect(socket, found->ai_addr, static_cast<int>(found->ai_addrlen)) != 0) {
    error = ::WSAGetLastError();
    if (error == WSAEWOULDBLOCK) {
      // Stands if Ready runs out of time. Otherwise SO_ERROR overwrites it, with 0 for a
      // connection made or with the code of its failure.
      error = WSAETIMEDOUT;
      if (Ready(socket, true, limit)) {
        int size = sizeof error;
        ::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
      }
    }
  }
  ::freeaddrinfo(found);
  if (error != 0) {
    return Refused(socket, error);
  }
  // The handle carries the start-up taken above, so each successful connect needs exactly one
  // CloseSocket.
  return {.handle = static_cast<PortHandle>(socket), .error = std::nullopt};
}

SocketRead ReadSocket(PortHandle socket, std::span<std::uint8_t> into,
                      std::chrono::microseconds limit) {
  if (!Ready(SocketOf(socket), false, limit)) {
    return {};
  }
  const int got = ::recv(SocketOf(socket), reinterpret_cast<char*>(into.data()),
                         static_cast<int>(into.size()), 0);
  if (got > 0) {
    return {.state = SocketReadState::Data, .count = static_cast<std::size_t>(got)};
  }
  // Nothing to read after all is Idle, not an end. A recv() of 0, the peer's orderly close, falls
  // through to Closed.
  if (got < 0 && ::WSAGetLastError() == WSAEWOULDBLOCK) {
    return {};
  }
  return {.state = SocketReadState::Closed, .count = 0};
}

std::optional<std::size_t> SendSome(PortHandle socket, std::span<const std::uint8_t> bytes) {
  const int sent = ::send(SocketOf(socket), reinterpret_cast<const char*>(bytes.data()),
                          static_cast<int>(bytes.size()), 0);
  if (sent >= 0)
    return static_cast<std::size_t>(sent);
  // No room in the send buffer is no failure: 0 bytes taken, and WaitWritable can wait for room
  // before the next try.
  if (::WSAGetLastError() == WSAEWOULDBLOCK)
    return 0;
  return std::nullopt;
}

bool WaitWritable(PortHandle socket, std::chrono::microseconds limit) {
  return Ready(SocketOf(socket), true, limit);
}

// A window's event wait on Windows watches handles, not sockets: the link polls instead.
PortWaitHandle SocketWaitHandle(PortHandle) {
  return {};
}

void CloseSocket(PortHandle socket) {
  // Winsock counts start-ups for the whole process. A cleanup for a handle that never connected
  // would give back one that another connection still needs.
  if (socket != kInvalidPortHandle) {
    ::closesocket(SocketOf(socket));
    ::WSACleanup();
  }
}

}  // namespace korvel
