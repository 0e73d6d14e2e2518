// POSIX backend of the TCP seam: getaddrinfo(), a non-blocking connect waited on with poll(),
// then plain reads and writes on a descriptor that stays non-blocking.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/detail/network_port/tcp_socket.h"
#include "platform/fds/unique_fd.h"

namespace korvel {

namespace {

int FdOf(PortHandle socket) {
  return static_cast<int>(socket);
}

// Returns the events that came, and 0 both when the time ran out and when ppoll itself failed, as
// on a signal, so callers treat an interrupted wait as nothing yet. POLLERR and POLLHUP come back
// without being asked for, so a non-zero result need not hold `events`.
int PollFor(int fd, short events, std::chrono::microseconds limit) {
  pollfd pfd{fd, events, 0};
  // ppoll rejects a negative time; 0 makes the call a look without waiting.
  const auto micros = std::max<std::int64_t>(limit.count(), 0);
  // 1,250,000 microseconds become 1 s and 250,000,000 ns.
  const timespec wait{static_cast<time_t>(micros / 1000000),
                      static_cast<long>(micros % 1000000) * 1000};
  const int ready = ::ppoll(&pfd, 1, &wait, nullptr);
  return ready > 0 ? pfd.revents : 0;
}

struct AddrInfoFree {
  void operator()(addrinfo* info) const { ::freeaddrinfo(info); }
};

}  // namespace

ResolvedHost ResolveHost(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int error = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
      error != 0) {
    // getaddrinfo's codes are not errno values, so systemError stays 0 and the resolver's own text
    // goes into detail.
    return {
        .addresses = {},
        .error = PortError{
            .kind = PortErrorKind::NoDevice, .systemError = 0, .detail = ::gai_strerror(error)}};
  }
  const std::unique_ptr<addrinfo, AddrInfoFree> addresses(found);
  ResolvedHost resolved;
  for (const addrinfo* info = found; info != nullptr; info = info->ai_next) {
    SocketAddress address;
    address.size = std::min<std::size_t>(info->ai_addrlen, address.bytes.size());
    std::memcpy(address.bytes.data(), info->ai_addr, address.size);
    resolved.addresses.push_back(address);
  }
  return resolved;
}

SocketConnectResult BeginConnect(const SocketAddress& address) {
  // The copy gives the raw bytes the alignment a socket address needs, and lets the family be read
  // from it.
  sockaddr_storage storage{};
  std::memcpy(&storage, address.bytes.data(), std::min(address.size, sizeof storage));
  // Non-blocking from the start, so that connect returns at once. Until Release() the descriptor
  // belongs to `fd`, which closes it on each error return.
  UniqueFd fd(::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.valid()) {
    return {.handle = kInvalidPortHandle, .error = PortErrorFromErrno(errno)};
  }
  const int on = 1;
  ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // EINPROGRESS is the usual answer here: the attempt runs on and AwaitConnect learns how it ends.
  // A connect that succeeds at once takes the same way out.
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&storage),
                static_cast<socklen_t>(address.size)) != 0 &&
      errno != EINPROGRESS) {
    return {.handle = kInvalidPortHandle, .error = PortErrorFromErrno(errno)};
  }
  return {.handle = fd.Release(), .error = std::nullopt};
}

ConnectProgress AwaitConnect(PortHandle socket, std::chrono::microseconds limit) {
  if (PollFor(FdOf(socket), POLLOUT, limit) == 0) {
    return {};
  }
  // Room to write only says that the attempt is over; SO_ERROR says how, with 0 for a connection
  // taken.
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(FdOf(socket), SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
    error = errno;
  }
  if (error != 0) {
    return {.state = ConnectState::Failed, .error = PortErrorFromErrno(error)};
  }
  return {.state = ConnectState::Connected, .error = std::nullopt};
}

PortError GiveUpError(SocketGiveUp why) {
  return PortErrorFromErrno(why == SocketGiveUp::TimedOut ? ETIMEDOUT : EINTR);
}

SocketRead ReadSocket(PortHandle socket, std::span<std::uint8_t> into,
                      std::chrono::microseconds limit) {
  // An error or hang-up also goes on to recv, which tells remaining bytes from the end. `into`
  // must have room, since a recv of 0 bytes reads as Closed.
  const short events = static_cast<short>(PollFor(FdOf(socket), POLLIN, limit));
  if (events == 0) {
    return {};
  }
  const ssize_t got = ::recv(FdOf(socket), into.data(), into.size(), 0);
  if (got > 0) {
    return {.state = SocketReadState::Data, .count = static_cast<std::size_t>(got)};
  }
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
    return {};
  }
  return {.state = SocketReadState::Closed, .count = 0};
}

std::optional<std::size_t> SendSome(PortHandle socket, std::span<const std::uint8_t> bytes) {
  // Without MSG_NOSIGNAL, a send after the peer has gone raises SIGPIPE, which by default ends the
  // process.
  const ssize_t sent = ::send(FdOf(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL);
  if (sent >= 0)
    return static_cast<std::size_t>(sent);
  if (errno == EAGAIN || errno == EINTR)
    return 0;
  return std::nullopt;
}

// An error or hang-up without POLLOUT counts as no room.
bool WaitWritable(PortHandle socket, std::chrono::microseconds limit) {
  return (PollFor(FdOf(socket), POLLOUT, limit) & POLLOUT) != 0;
}

PortWaitHandle SocketWaitHandle(PortHandle socket) {
  return socket < 0 ? PortWaitHandle{} : PortWaitHandle{.watchable = true, .native = socket};
}

void CloseSocket(PortHandle socket) {
  if (socket >= 0) {
    ::close(FdOf(socket));
  }
}

}  // namespace korvel
