// The Windows side of PortError: what the serial backend and its tests share.
#pragma once

#include <cstdint>

#include "platform/port_error.h"

namespace korvel {

// The one place where a GetLastError code of opening a COM port, or a WSAGetLastError code
// of connecting to a device server, becomes a PortError.
PortError PortErrorFromLastError(std::uint32_t error);

}  // namespace korvel
