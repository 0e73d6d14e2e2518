// Windows backend of the TCP seam: Winsock, with a non-blocking connect waited on with
// select(). Each connection, and each lookup, holds one Winsock start-up of its own, given
// back when it is closed.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/detail/network_port/tcp_socket.h"
#include "platform/detail/port_error_win32.h"

namespace korvel {

namespace {

SOCKET SocketOf(PortHandle handle) {
  return static_cast<SOCKET>(handle);
}

// True when the socket became ready for `write` (or reading), or failed, within `limit`;
// `failed` says which.
bool Ready(SOCKET socket, bool write, std::chrono::microseconds limit, bool* failed = nullptr) {
  // select rewrites the sets it is given, so they are filled anew on each call.
  fd_set set;
  FD_ZERO(&set);
  FD_SET(socket, &set);
  fd_set failures;
  FD_ZERO(&failures);
  // Watched in both directions, because Windows reports a failed non-blocking connect in this set
  // and not as room to write.
  FD_SET(socket, &failures);
  const auto micros = std::max<std::int64_t>(limit.count(), 0);
  // 1,250,000 microseconds become 1 s and 250,000 microseconds; a negative limit was raised to 0,
  // which looks without waiting.
  timeval wait{static_cast<long>(micros / 1000000), static_cast<long>(micros % 1000000)};
  // Winsock ignores the first argument. A select that fails returns a negative number, which
  // counts as not ready.
  const int ready = ::select(0, write ? nullptr : &set, write ? &set : nullptr, &failures, &wait);
  if (failed != nullptr) {
    *failed = ready > 0 && FD_ISSET(socket, &failures);
  }
  return ready > 0;
}

// The way out of BeginConnect once its start-up has succeeded: closes the socket, if there is one,
// and gives the start-up back. The caller reads the error code beforehand, because the clean-up
// calls here can replace the thread's last error.
SocketConnectResult Refused(SOCKET socket, int error) {
  if (socket != INVALID_SOCKET) {
    ::closesocket(socket);
  }
  ::WSACleanup();
  return {.handle = kInvalidPortHandle,
          .error = PortErrorFromLastError(static_cast<std::uint32_t>(error))};
}

struct AddrInfoFree {
  void operator()(addrinfo* info) const { ::freeaddrinfo(info); }
};

}  // namespace

// A Winsock start-up of its own, for the lookup's thread.
ResolvedHost ResolveHost(const std::string& host, std::uint16_t port) {
  WSADATA data{};
  // A start-up that failed holds nothing, so this return goes without WSACleanup.
  if (const int error = ::WSAStartup(MAKEWORD(2, 2), &data); error != 0) {
    return {.addresses = {}, .error = PortErrorFromLastError(static_cast<std::uint32_t>(error))};
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  ResolvedHost resolved;
  if (const int error = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
      error != 0) {
    // On Windows getaddrinfo returns Winsock error codes, so they take the same conversion as the
    // others.
    resolved.error = PortErrorFromLastError(static_cast<std::uint32_t>(error));
  } else {
    // The list is freed at the end of this block, while the start-up is still held.
    const std::unique_ptr<addrinfo, AddrInfoFree> addresses(found);
    for (const addrinfo* info = found; info != nullptr; info = info->ai_next) {
      SocketAddress address;
      address.size = std::min<std::size_t>(info->ai_addrlen, address.bytes.size());
      std::memcpy(address.bytes.data(), info->ai_addr, address.size);
      resolved.addresses.push_back(address);
    }
  }
  ::WSACleanup();
  return resolved;
}

// On success the start-up stays held along with the handle, and CloseSocket gives both back; a
// failure after the start-up leaves through Refused, which does the same.
SocketConnectResult BeginConnect(const SocketAddress& address) {
  WSADATA data{};
  if (const int error = ::WSAStartup(MAKEWORD(2, 2), &data); error != 0) {
    return {.handle = kInvalidPortHandle,
            .error = PortErrorFromLastError(static_cast<std::uint32_t>(error))};
  }
  sockaddr_storage storage{};
  std::memcpy(&storage, address.bytes.data(), std::min(address.size, sizeof storage));
  const SOCKET socket = ::socket(storage.ss_family, SOCK_STREAM, IPPROTO_TCP);
  if (socket == INVALID_SOCKET) {
    return Refused(socket, ::WSAGetLastError());
  }
  // Must come before connect, which would otherwise block past the caller's limit.
  u_long nonBlocking = 1;
  ::ioctlsocket(socket, FIONBIO, &nonBlocking);
  const BOOL on = TRUE;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&storage),
                static_cast<int>(address.size)) != 0) {
    // WSAEWOULDBLOCK means that the attempt is under way, and AwaitConnect waits for its end.
    // Another error is final for this address.
    if (const int error = ::WSAGetLastError(); error != WSAEWOULDBLOCK) {
      return Refused(socket, error);
    }
  }
  return {.handle = static_cast<PortHandle>(socket), .error = std::nullopt};
}

// A failed connect shows in the failure set, a taken one as room to write.
ConnectProgress AwaitConnect(PortHandle socket, std::chrono::microseconds limit) {
  bool failed = false;
  if (!Ready(SocketOf(socket), true, limit, &failed)) {
    return {};
  }
  if (!failed) {
    return {.state = ConnectState::Connected, .error = std::nullopt};
  }
  // Stands as the reason if getsockopt cannot supply the real one.
  int error = WSAECONNREFUSED;
  int size = sizeof error;
  ::getsockopt(SocketOf(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
  return {.state = ConnectState::Failed,
          .error = PortErrorFromLastError(static_cast<std::uint32_t>(error))};
}

PortError GiveUpError(SocketGiveUp why) {
  return PortErrorFromLastError(why == SocketGiveUp::TimedOut ? WSAETIMEDOUT : WSAEINTR);
}

// Idle covers both no bytes within `limit` and a recv that finds none after all. A recv of 0, the
// peer's orderly end, and the remaining errors give Closed.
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
  // A full send buffer is no failure: 0 tells the caller to wait for room and offer the same bytes
  // again.
  if (::WSAGetLastError() == WSAEWOULDBLOCK)
    return 0;
  return std::nullopt;
}

// Ready counts a failed socket as ready too, so true does not promise room; the SendSome that
// follows settles it.
bool WaitWritable(PortHandle socket, std::chrono::microseconds limit) {
  return Ready(SocketOf(socket), true, limit);
}

// A window's event wait on Windows watches handles, not sockets: the link polls instead.
PortWaitHandle SocketWaitHandle(PortHandle) {
  return {};
}

// Call it once for each handle from BeginConnect: start-ups are counted for the whole process, so
// a second call would give back one that another connection still needs.
void CloseSocket(PortHandle socket) {
  if (socket != kInvalidPortHandle) {
    ::closesocket(SocketOf(socket));
    ::WSACleanup();
  }
}

}  // namespace korvel
