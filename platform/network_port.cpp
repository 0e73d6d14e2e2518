#include "platform/network_port.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <thread>

#include "platform/line_setting.h"
#include "platform/network_timing.h"
#include "platform/serial_timing.h"
#include "platform/tcp_socket.h"

namespace korvel {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::string_view kRfc2217Scheme = "rfc2217://";
constexpr std::string_view kTcpScheme = "tcp://";

// A read takes what one segment of a busy line brings; the rest waits for the next read.
constexpr std::size_t kReceiveChunk = 512;

std::optional<std::uint16_t> PortNumberOf(std::string_view digits) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc{} || end != digits.data() + digits.size() || value == 0 || value > 65535) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

std::chrono::microseconds Until(SteadyClock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::microseconds>(deadline - SteadyClock::now());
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

bool IsNetworkAddress(std::string_view device) {
  return device.starts_with(kRfc2217Scheme) || device.starts_with(kTcpScheme);
}

std::optional<NetworkAddress> ParseNetworkAddress(std::string_view device) {
  NetworkAddress address;
  if (device.starts_with(kRfc2217Scheme)) {
    address.protocol = NetworkProtocol::Rfc2217;
    device.remove_prefix(kRfc2217Scheme.size());
  } else if (device.starts_with(kTcpScheme)) {
    address.protocol = NetworkProtocol::RawTcp;
    device.remove_prefix(kTcpScheme.size());
  } else {
    return std::nullopt;
  }
  const std::size_t colon = device.rfind(':');
  if (colon == std::string_view::npos || colon == 0) {
    return std::nullopt;
  }
  std::string_view host = device.substr(0, colon);
  if (host.starts_with('[') && host.ends_with(']')) {
    host = host.substr(1, host.size() - 2);  // an IPv6 address in brackets
  }
  const auto port = PortNumberOf(device.substr(colon + 1));
  if (!port || host.empty() || host.find_first_of("/[] ") != std::string_view::npos) {
    return std::nullopt;
  }
  address.host = std::string(host);
  address.port = *port;
  return address;
}

NetworkPort::NetworkPort(NetworkProtocol protocol, PortHandle socket)
    : protocol_(protocol), socket_(socket) {}

NetworkPort::~NetworkPort() {
  CloseSocket(socket_);
}

std::unique_ptr<NetworkPort> NetworkPort::Open(const NetworkAddress& address,
                                               PortOpenResult& result) {
  const SocketConnectResult connected =
      ConnectTcp(address.host, address.port, timing::kConnectLimit);
  if (connected.error) {
    result.error = connected.error;
    return nullptr;
  }
  std::unique_ptr<NetworkPort> port(new NetworkPort(address.protocol, connected.handle));
  bool answered = true;
  if (address.protocol == NetworkProtocol::Rfc2217) {
    // The purge's answer shows a COM port server that has given us its line.
    std::vector<std::uint8_t> opening = rfc2217::Opening();
    const std::array<std::uint8_t, 1> both = {rfc2217::kPurgeBoth};
    const auto purge = rfc2217::ComPortCommand(rfc2217::Command::PurgeData, both);
    opening.insert(opening.end(), purge.begin(), purge.end());
    answered = port->Send(opening) &&
               port->AwaitAcks({rfc2217::Command::PurgeData}, timing::kServerAnswerLimit);
  } else {
    result.note = "raw TCP: the line setting is the server's own";
    const auto deadline = SteadyClock::now() + timing::kRawRefusalWait;
    while (!port->gone_ && Until(deadline).count() > 0) {
      port->Receive(Until(deadline));
    }
  }
  if (port->gone_ || !answered) {
    result.error = port->gone_ ? port->RefusalOf() : PortError{PortErrorKind::NoDevice};
    return nullptr;
  }
  port->received_.clear();  // nothing said before our first byte is a reply
  result.handle = port->socket_;
  return port;
}

PortError NetworkPort::RefusalOf() const {
  // ser2net: "Port already in use", "Port's device already in use"; anything else that
  // closes at once (a device the server cannot open) means no device behind it.
  const std::string said(received_.begin(), received_.end());
  const bool busy = said.find("in use") != std::string::npos;
  return PortError{busy ? PortErrorKind::Busy : PortErrorKind::NoDevice};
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
    received_.insert(received_.end(), bytes.begin(), bytes.end());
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
      acks_.push_back(ack);
    }
  }
  if (purging_ && SteadyClock::now() > purgeDeadline_) {
    purging_ = false;  // a server that never answers purges: its bytes count again
  }
  if (!purging_) {
    received_.insert(received_.end(), decoded.data.begin(), decoded.data.end());
  }
}

bool NetworkPort::AwaitAcks(std::initializer_list<rfc2217::Command> wanted,
                            std::chrono::milliseconds limit) {
  const auto deadline = SteadyClock::now() + limit;
  const auto answered = [this](rfc2217::Command command) {
    return std::any_of(acks_.begin(), acks_.end(),
                       [command](const auto& ack) { return ack.command == command; });
  };
  while (!std::all_of(wanted.begin(), wanted.end(), answered)) {
    if (gone_ || Until(deadline).count() <= 0) {
      return false;
    }
    Receive(Until(deadline));
  }
  acks_.clear();
  return true;
}

bool NetworkPort::Send(const std::vector<std::uint8_t>& bytes) {
  if (gone_ || !SendAll(socket_, bytes, timing::kWriteLimit)) {
    gone_ = true;
    return false;
  }
  return true;
}

bool NetworkPort::ApplyLineSetting(const char* setting) {
  const auto parsed = ParseLineSetting(setting != nullptr ? setting : "");
  if (!parsed) {
    return false;
  }
  if (protocol_ == NetworkProtocol::RawTcp) {
    return true;  // the server runs its line as it was told in its own configuration
  }
  acks_.clear();
  return Send(rfc2217::LineSettingCommands(*parsed)) &&
         AwaitAcks({rfc2217::Command::SetBaudRate, rfc2217::Command::SetDataSize,
                    rfc2217::Command::SetParity, rfc2217::Command::SetStopSize},
                   timing::kServerAnswerLimit);
}

bool NetworkPort::Purge() {
  // What has come so far, and what the socket already holds, was sent before the purge.
  while (!gone_ && Receive(std::chrono::microseconds{0}) && !received_.empty()) {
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
  if (received_.empty()) {
    Receive(timing::kReadWait);
  }
  if (!received_.empty()) {
    byte = received_.front();
    received_.pop_front();
    return true;
  }
  std::this_thread::sleep_until(deadline);  // a closed connection answers at once: no spin
  return false;
}

void NetworkPort::WaitReadable(std::chrono::microseconds limit) {
  if (!received_.empty()) {
    return;
  }
  if (gone_) {
    std::this_thread::sleep_for(limit);
    return;
  }
  Receive(limit);
}

PortWaitHandle NetworkPort::WaitHandle() const {
  return gone_ ? PortWaitHandle{} : SocketWaitHandle(socket_);
}

}  // namespace korvel
