// Network port addresses: "rfc2217://HOST:PORT" and "tcp://HOST:PORT".
#include "platform/network_port.h"

#include <charconv>

namespace korvel {

namespace {

constexpr std::string_view kRfc2217Scheme = "rfc2217://";
constexpr std::string_view kTcpScheme = "tcp://";

std::optional<std::uint16_t> PortNumberOf(std::string_view digits) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc{} || end != digits.data() + digits.size() || value == 0 || value > 65535) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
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

}  // namespace korvel
