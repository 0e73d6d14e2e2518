// A serial line behind a serial device server: "rfc2217://HOST:PORT" (the Telnet COM port
// control option, which carries the line setting and the purge) or "tcp://HOST:PORT" (raw
// bytes; the line setting is the server's own).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/port_map.h"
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

// Makes the platform's own backend over the map it is given.
using LocalBackendMaker = std::function<std::unique_ptr<SerialPortBackend>(const PortMap&)>;

// The platform's serial backend with COM numbers that the map points at a network address
// reached through NetworkPort; every other port goes to the backend `makeLocal` makes, which
// finds the map's answer already read. `stop` ends the network ports' waits.
std::unique_ptr<SerialPortBackend> WithNetworkPorts(const PortMap& map,
                                                    const LocalBackendMaker& makeLocal,
                                                    StopRequest stop = {});

}  // namespace korvel
