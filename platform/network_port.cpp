// Network port addresses: "rfc2217://HOST:PORT" and "tcp://HOST:PORT".
#include "platform/network_port.h"

#include <charconv>
#include <map>
#include <utility>

#include "platform/detail/network_port/connection.h"

namespace korvel {

namespace {

constexpr std::string_view kRfc2217Scheme = "rfc2217://";
constexpr std::string_view kTcpScheme = "tcp://";

// The whole text must be a number from 1 to 65535. "70000" parses, since `value` has 32 bits, and
// is refused by the range test; "2001x" is refused because `end` stops at the x, and an empty text
// because from_chars reports an error.
std::optional<std::uint16_t> PortNumberOf(std::string_view digits) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc{} || end != digits.data() + digits.size() || value == 0 || value > 65535) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// The ports behind device servers, each one connection by its handle.
class NetworkSerialPort final : public SerialPortBackend {
 public:
  explicit NetworkSerialPort(StopRequest stop) : stop_(std::move(stop)) {}

  // Two steps can fail. An address that does not parse ends as NoDevice with no connection tried;
  // otherwise NetworkPort::Open gets `result` to fill, and if it returns no connection, the result
  // goes back as that call left it.
  PortOpenResult Open(const ResolvedPort& port) override {
    PortOpenResult result;
    const std::optional<NetworkAddress> address = ParseNetworkAddress(port.device);
    if (!address) {
      result.error = PortError{PortErrorKind::NoDevice};
      return result;
    }
    if (auto connection = NetworkPort::Open(*address, stop_, result)) {
      // The handle is the key by which later calls find the connection. emplace keeps an entry
      // that is already there, so a new handle must differ from those still open.
      connections_.emplace(result.handle, std::move(connection));
    }
    return result;
  }

  // A server's line has no read time-outs of ours to save: the waiting is done here.
  PortTimeouts GetTimeouts(PortHandle /*handle*/) override { return {}; }
  // The values are dropped; the answer only tells whether the handle is open here.
  bool SetTimeouts(PortHandle handle, const PortTimeouts& /*timeouts*/) override {
    return Find(handle) != nullptr;
  }
  bool SetWorkingTimeouts(PortHandle handle) override { return Find(handle) != nullptr; }
  bool ApplyLineSetting(PortHandle handle, const char* setting) override {
    NetworkPort* port = Find(handle);
    return port != nullptr && port->ApplyLineSetting(setting);
  }
  std::optional<PortError> LineSettingRefusal(PortHandle handle) override {
    NetworkPort* port = Find(handle);
    return port != nullptr ? port->lineSettingRefusal() : std::nullopt;
  }
  bool Purge(PortHandle handle) override {
    NetworkPort* port = Find(handle);
    return port != nullptr && port->Purge();
  }
  bool Write(PortHandle handle, const std::uint8_t* data, std::size_t count) override {
    NetworkPort* port = Find(handle);
    return port != nullptr && port->Write(data, count);
  }
  bool ReadByte(PortHandle handle, std::uint8_t& byte) override {
    NetworkPort* port = Find(handle);
    return port != nullptr && port->ReadByte(byte);
  }
  void WaitReadable(PortHandle handle, std::chrono::microseconds limit) override {
    // For an unknown handle this returns at once, without waiting out the limit.
    if (NetworkPort* port = Find(handle)) {
      port->WaitReadable(limit);
    }
  }
  PortWaitHandle WaitHandle(PortHandle handle) override {
    NetworkPort* port = Find(handle);
    return port != nullptr ? port->WaitHandle() : PortWaitHandle{};
  }
  // A device server's line errors never reach the tool: not counted there.
  LineErrors ReadLineErrors(PortHandle /*handle*/) override { return std::nullopt; }
  // Erasing the entry destroys the NetworkPort, the map being its owner, so a pointer got from
  // Find must not be used after this. An unknown handle erases nothing.
  void Close(PortHandle handle) override { connections_.erase(handle); }

 private:
  NetworkPort* Find(PortHandle handle) const {
    const auto found = connections_.find(handle);
    return found != connections_.end() ? found->second.get() : nullptr;
  }

  StopRequest stop_;
  std::map<PortHandle, std::unique_ptr<NetworkPort>> connections_;
};

}  // namespace

std::unique_ptr<SerialPortBackend> MakeNetworkSerialPort(StopRequest stop) {
  return std::make_unique<NetworkSerialPort>(std::move(stop));
}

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
  // The last colon is the one before the port, as an IPv6 host has colons of its own: "[::1]:4001"
  // splits at index 5 into "[::1]" and "4001".
  const std::size_t colon = device.rfind(':');
  if (colon == std::string_view::npos || colon == 0) {
    return std::nullopt;
  }
  std::string_view host = device.substr(0, colon);
  // Both brackets are needed, so the text has at least two characters and size() - 2 cannot wrap.
  // "[]" leaves an empty host, refused below.
  if (host.starts_with('[') && host.ends_with(']')) {
    host = host.substr(1, host.size() - 2);  // an IPv6 address in brackets
  }
  const auto port = PortNumberOf(device.substr(colon + 1));
  // A bracket still present here was unpaired or inside the host, as in "[::1".
  if (!port || host.empty() || host.find_first_of("/[] ") != std::string_view::npos) {
    return std::nullopt;
  }
  address.host = std::string(host);
  address.port = *port;
  return address;
}

}  // namespace korvel
