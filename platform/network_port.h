// A serial line behind a serial device server: "rfc2217://HOST:PORT" (the Telnet COM port
// control option, which carries the line setting and the purge) or "tcp://HOST:PORT" (raw
// bytes; the line setting is the server's own).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/serial_port.h"

namespace korvel {

enum class NetworkProtocol { Rfc2217, RawTcp };

struct NetworkAddress {
  NetworkProtocol protocol = NetworkProtocol::RawTcp;
  std::string host;
  std::uint16_t port = 0;
  bool operator==(const NetworkAddress&) const = default;
};

// True when `device` names a network port by its scheme, well formed or not.
bool IsNetworkAddress(std::string_view device);
// "rfc2217://10.0.0.20:2001" or "tcp://[::1]:4001"; nothing for any other text.
std::optional<NetworkAddress> ParseNetworkAddress(std::string_view device);

// The serial backend of the ports behind device servers: it opens a device that is a network
// address, one connection each, and serves the ports it opened. `stop` ends its waits on the
// servers.
std::unique_ptr<SerialPortBackend> MakeNetworkSerialPort(StopRequest stop = {});

}  // namespace korvel
