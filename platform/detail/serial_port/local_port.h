// The system's own serial ports, which the seam's front (serial_port.cpp) puts beside the
// ports behind device servers: one backend per OS.
#pragma once

#include <memory>

#include "platform/serial_port.h"

namespace korvel {

// Opens a device of this system's own: a tty on POSIX, "COMn" on Windows.
std::unique_ptr<SerialPortBackend> MakeLocalSerialPort();

}  // namespace korvel
