// POSIX backend of the TCP seam: a non-blocking connect bounded by poll(), then plain reads
// and writes on a descriptor that stays non-blocking.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/fds/unique_fd.h"
#include "platform/tcp_socket.h"

namespace korvel {

namespace {

using SteadyClock = std::chrono::steady_clock;

int FdOf(PortHandle socket) {
  return static_cast<int>(socket);
}

// Gives the events poll reported, or 0 for a time-out, a signal and a failed call alike. POLLERR
// and POLLHUP can come back unasked, so a caller that needs one certain event must test its bit.
int PollFor(int fd, short events, std::chrono::microseconds limit) {
  pollfd pfd{fd, events, 0};
  // ppoll() refuses a negative time, so a limit already past becomes 0, a look without waiting.
  // 1,500,000 µs splits into 1 s and 500,000,000 ns.
  const auto micros = std::max<std::int64_t>(limit.count(), 0);
  const timespec wait{static_cast<time_t>(micros / 1000000),
                      static_cast<long>(micros % 1000000) * 1000};
  const int ready = ::ppoll(&pfd, 1, &wait, nullptr);
  return ready > 0 ? pfd.revents : 0;
}

// Waits out a non-blocking connect; gives 0 or the errno that ended it.
int FinishConnect(int fd, std::chrono::milliseconds limit) {
  const auto deadline = SteadyClock::now() + limit;
  for (;;) {
    // Worked out anew on each turn, so a wait cut short by a signal goes on with the time left,
    // not with the whole limit again.
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0) {
      return ETIMEDOUT;
    }
    if (PollFor(fd, POLLOUT, left) != 0) {
      break;
    }
  }
  // Waking up does not mean connected, as a refusal wakes the poll too. SO_ERROR tells them apart:
  // 0 when the connection stands, else the errno of the failure.
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
    return errno;
  }
  return error;
}

struct AddrInfoFree {
  void operator()(addrinfo* info) const { ::freeaddrinfo(info); }
};

}  // namespace

SocketConnectResult ConnectTcp(const std::string& host, std::uint16_t port,
                               std::chrono::milliseconds limit) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
    // getaddrinfo() returns EAI codes of its own, not an errno, so the result is not passed to
    // PortErrorFromErrno.
    return {.handle = kInvalidPortHandle, .error = PortError{PortErrorKind::NoDevice}};
  }
  const std::unique_ptr<addrinfo, AddrInfoFree> addresses(found);
  UniqueFd fd(::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.valid()) {
    return {.handle = kInvalidPortHandle, .error = PortErrorFromErrno(errno)};
  }
  const int on = 1;
  ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  int error = 0;
  if (::connect(fd.get(), found->ai_addr, found->ai_addrlen) != 0) {
    error = errno == EINPROGRESS ? FinishConnect(fd.get(), limit) : errno;
  }
  if (error != 0) {
    return {.handle = kInvalidPortHandle, .error = PortErrorFromErrno(error)};
  }
  // From here the descriptor is the caller's, to be ended with CloseSocket.
  return {.handle = fd.Release(), .error = std::nullopt};
}

SocketRead ReadSocket(PortHandle socket, std::span<std::uint8_t> into,
                      std::chrono::microseconds limit) {
  // Any event goes on to recv(), hang-up and error included: bytes that came before the end are
  // still delivered, and only then is Closed reported.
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
  // The send may take fewer bytes than given, say 3 of 10; the caller offers the rest again.
  // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of a SIGPIPE.
  const ssize_t sent = ::send(FdOf(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL);
  if (sent >= 0)
    return static_cast<std::size_t>(sent);
  if (errno == EAGAIN || errno == EINTR)
    return 0;
  return std::nullopt;
}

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
