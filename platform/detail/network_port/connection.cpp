#include "platform/detail/network_port/connection.h"

#include <algorithm>
#include <array>
#include <thread>
#include <utility>

#include "platform/detail/network_port/network_timing.h"
#include "platform/detail/network_port/tcp_socket.h"
#include "platform/detail/serial_timing.h"
#include "platform/line_setting.h"

namespace korvel {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A read takes what one segment of a busy line brings; the rest waits for the next read.
constexpr std::size_t kReceiveChunk = 512;
// The line's bytes kept while nothing reads them (during a wait for the server's answers):
// far more than a reply frame, and no more whatever the server sends.
constexpr std::size_t kUnreadLimit = 4096;
// The most a purge drops of what has already come: a device server's buffers of a line at
// 115200 baud many times over. A line that streams without pause has more; the transaction
// meets it as a local port's stream.
constexpr std::size_t kPurgeLimit = 16384;

std::chrono::microseconds Until(SteadyClock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::microseconds>(deadline - SteadyClock::now());
}

// One step of a wait on the server: to the deadline, but never longer than the look for a stop.
std::chrono::microseconds Step(SteadyClock::time_point deadline) {
  return std::min<std::chrono::microseconds>(Until(deadline), timing::kStopLook);
}

// Sends every byte, waiting for room until `limit` has passed in all; false when it could not.
bool SendAll(PortHandle socket, std::span<const std::uint8_t> bytes,
             std::chrono::milliseconds limit) {
  const auto deadline = SteadyClock::now() + limit;
  while (!bytes.empty()) {
    const std::optional<std::size_t> sent = SendSome(socket, bytes);
    if (!sent)
      return false;
    bytes = bytes.subspan(*sent);
    if (*sent == 0 && (Until(deadline).count() <= 0 || !WaitWritable(socket, Until(deadline))))
      return false;
  }
  return true;
}

}  // namespace

NetworkPort::NetworkPort(NetworkProtocol protocol, PortHandle socket, StopRequest stop)
    : protocol_(protocol), socket_(socket), stop_(std::move(stop)) {}

NetworkPort::~NetworkPort() {
  CloseSocket(socket_);
}

std::unique_ptr<NetworkPort> NetworkPort::Open(const NetworkAddress& address, StopRequest stop,
                                               PortOpenResult& result) {
  const SocketConnectResult connected =
      ConnectTcp([host = address.host, port = address.port] { return ResolveHost(host, port); },
                 timing::kConnectLimit, stop);
  if (connected.error) {
    result.error = connected.error;
    return nullptr;
  }
  std::unique_ptr<NetworkPort> port(
      new NetworkPort(address.protocol, connected.handle, std::move(stop)));
  Wait waited = Wait::Answered;
  if (address.protocol == NetworkProtocol::Rfc2217) {
    // The purge's answer shows a COM port server that has given us its line.
    std::vector<std::uint8_t> opening = rfc2217::Opening();
    const std::array<std::uint8_t, 1> both = {rfc2217::kPurgeBoth};
    const auto purge = rfc2217::ComPortCommand(rfc2217::Command::PurgeData, both);
    opening.insert(opening.end(), purge.begin(), purge.end());
    waited = port->Send(opening) ? port->AwaitAcks(std::array{rfc2217::Command::PurgeData},
                                                   timing::kServerAnswerLimit)
                                 : Wait::Gone;
  } else {
    result.note = "raw TCP: the line setting is the server's own";
    const auto deadline = SteadyClock::now() + timing::kRawRefusalWait;
    while (!port->gone_ && !port->Stopped() && Until(deadline).count() > 0) {
      port->Receive(Step(deadline));
    }
    waited = port->gone_ ? Wait::Gone : port->Stopped() ? Wait::Stopped : Wait::Answered;
  }
  if (waited != Wait::Answered) {
    result.error = waited == Wait::Gone      ? port->RefusalOf()
                   : waited == Wait::Stopped ? GiveUpError(SocketGiveUp::Interrupted)
                                             : PortError{PortErrorKind::NoDevice};
    return nullptr;
  }
  port->received_.clear();  // nothing said before our first byte is a reply
  result.handle = port->socket_;
  return port;
}

PortError NetworkPort::RefusalOf() {
  TakeWhatRemains();
  // ser2net: "Port already in use", "Port's device already in use"; anything else that
  // closes at once (a device the server cannot open) means no device behind it.
  const std::string said(received_.begin(), received_.end());
  const bool busy = said.find("in use") != std::string::npos;
  return PortError{busy ? PortErrorKind::Busy : PortErrorKind::NoDevice};
}

void NetworkPort::TakeWhatRemains() {
  // An answer to the server's greeting can meet its reset before its words were read; they
  // are still in the socket.
  std::array<std::uint8_t, kReceiveChunk> chunk{};
  for (std::size_t taken = 0; taken < kUnreadLimit;) {
    const SocketRead read = ReadSocket(socket_, chunk, std::chrono::microseconds(0));
    if (read.state != SocketReadState::Data)
      return;
    taken += read.count;
    const std::span<const std::uint8_t> bytes(chunk.data(), read.count);
    if (protocol_ == NetworkProtocol::RawTcp) {
      Keep(bytes);
      continue;
    }
    for (const std::uint8_t byte : bytes) {
      rfc2217::Decoded decoded;
      decoder_.Feed(std::span(&byte, 1), decoded);
      Take(decoded);
    }
  }
}

bool NetworkPort::Receive(std::chrono::microseconds limit) {
  if (gone_) {
    return false;
  }
  std::array<std::uint8_t, kReceiveChunk> chunk{};
  const SocketRead read = ReadSocket(socket_, chunk, limit);
  if (read.state == SocketReadState::Closed) {
    gone_ = true;
    return false;
  }
  const std::span<const std::uint8_t> bytes(chunk.data(), read.count);
  if (protocol_ == NetworkProtocol::RawTcp) {
    Keep(bytes);
    return true;
  }
  // Byte by byte, so that the line's bytes before a purge's answer are told from those after.
  std::vector<std::uint8_t> answer;
  for (const std::uint8_t byte : bytes) {
    rfc2217::Decoded decoded;
    decoder_.Feed(std::span(&byte, 1), decoded);
    Take(decoded);
    answer.insert(answer.end(), decoded.answer.begin(), decoded.answer.end());
  }
  return answer.empty() || Send(answer);
}

void NetworkPort::Take(const rfc2217::Decoded& decoded) {
  for (const rfc2217::Acknowledgement& ack : decoded.acks) {
    if (purging_ && ack.command == rfc2217::Command::PurgeData) {
      purging_ = false;  // what follows was sent after the server emptied its buffers
    } else {
      acks_[ack.command] = ack.value;
    }
  }
  if (purging_ && SteadyClock::now() > purgeDeadline_) {
    purging_ = false;  // a server that never answers purges: its bytes count again
  }
  if (!purging_) {
    Keep(decoded.data);
  }
}

void NetworkPort::Keep(std::span<const std::uint8_t> bytes) {
  received_.insert(received_.end(), bytes.begin(), bytes.end());
  if (received_.size() > kUnreadLimit) {
    received_.erase(received_.begin(), received_.end() - kUnreadLimit);
  }
}

template <std::size_t N>
NetworkPort::Wait NetworkPort::AwaitAcks(const std::array<rfc2217::Command, N>& wanted,
                                         std::chrono::milliseconds limit) {
  const auto deadline = SteadyClock::now() + limit;
  const auto answered = [this](rfc2217::Command command) { return acks_.contains(command); };
  while (!std::all_of(wanted.begin(), wanted.end(), answered)) {
    if (gone_) {
      return Wait::Gone;
    }
    if (Stopped()) {
      return Wait::Stopped;
    }
    if (Until(deadline).count() <= 0) {
      return Wait::Silent;
    }
    Receive(Step(deadline));
  }
  return Wait::Answered;
}

bool NetworkPort::Send(const std::vector<std::uint8_t>& bytes) {
  if (gone_ || !SendAll(socket_, bytes, timing::kWriteLimit)) {
    gone_ = true;
    return false;
  }
  return true;
}

PortError NetworkPort::UnansweredError(Wait waited) const {
  switch (waited) {
    case Wait::Stopped:
      return GiveUpError(SocketGiveUp::Interrupted);
    case Wait::Gone:
      return PortError{.kind = PortErrorKind::NoDevice,
                       .systemError = 0,
                       .detail = "the device server closed the connection"};
    case Wait::Silent:
    case Wait::Answered:
      break;
  }
  return PortError{.kind = PortErrorKind::NoDevice,
                   .systemError = 0,
                   .detail = "the device server did not acknowledge the line setting within " +
                             std::to_string(timing::kServerAnswerLimit.count()) + " ms"};
}

bool NetworkPort::ApplyLineSetting(const char* setting) {
  refusal_.reset();
  const auto parsed = ParseLineSetting(setting != nullptr ? setting : "");
  if (!parsed) {
    return false;
  }
  if (protocol_ == NetworkProtocol::RawTcp) {
    return true;  // the server runs its line as it was told in its own configuration
  }
  acks_.clear();
  const Wait waited = Send(rfc2217::LineSettingCommands(*parsed))
                          ? AwaitAcks(rfc2217::kLineSettingCommands, timing::kServerAnswerLimit)
                          : Wait::Gone;
  if (waited != Wait::Answered) {
    refusal_ = UnansweredError(waited);
    return false;
  }
  // A server that runs its line at another value than the one asked for has not given us the
  // line the module is asked at.
  for (const rfc2217::Command command : rfc2217::kLineSettingCommands) {
    if (const auto wrong = rfc2217::Disagreement(*parsed, command, acks_[command])) {
      refusal_ = PortError{.kind = PortErrorKind::Other,
                           .systemError = 0,
                           .detail = "the device server acknowledged " + *wrong};
      return false;
    }
  }
  return true;
}

bool NetworkPort::Purge() {
  // What has come so far, and what the socket already holds, was sent before the purge; a
  // line that never pauses is read no further than kPurgeLimit, the rest falls to the
  // transaction's own reading.
  std::size_t drained = 0;
  while (!gone_ && drained < kPurgeLimit && Receive(std::chrono::microseconds{0}) &&
         !received_.empty()) {
    drained += received_.size();
    received_.clear();
  }
  received_.clear();
  if (protocol_ == NetworkProtocol::RawTcp || gone_) {
    return !gone_;
  }
  // Not waited for: the line's bytes are dropped until the server's answer comes, so the
  // purge costs the transaction no round trip.
  acks_.clear();
  purging_ = true;
  purgeDeadline_ = SteadyClock::now() + timing::kPurgeAnswerLimit;
  const std::array<std::uint8_t, 1> both = {rfc2217::kPurgeBoth};
  return Send(rfc2217::ComPortCommand(rfc2217::Command::PurgeData, both));
}

bool NetworkPort::Write(const std::uint8_t* data, std::size_t count) {
  const std::span<const std::uint8_t> bytes(data, count);
  if (protocol_ == NetworkProtocol::RawTcp) {
    return Send({bytes.begin(), bytes.end()});
  }
  return Send(rfc2217::Escape(bytes));
}

bool NetworkPort::ReadByte(std::uint8_t& byte) {
  const auto deadline = SteadyClock::now() + timing::kReadWait;
  if (received_.empty() && !Stopped()) {
    Receive(timing::kReadWait);
  }
  if (!received_.empty() && !Stopped()) {
    byte = received_.front();
    received_.pop_front();
    return true;
  }
  std::this_thread::sleep_until(deadline);  // a closed connection answers at once: no spin
  return false;
}

void NetworkPort::WaitReadable(std::chrono::microseconds limit) {
  const auto deadline = SteadyClock::now() + limit;
  while (received_.empty() && !gone_ && !Stopped() && Until(deadline).count() > 0) {
    Receive(Step(deadline));
  }
  if (gone_ && received_.empty() && !Stopped()) {
    std::this_thread::sleep_until(deadline);
  }
}

PortWaitHandle NetworkPort::WaitHandle() const {
  return gone_ ? PortWaitHandle{} : SocketWaitHandle(socket_);
}

}  // namespace korvel
