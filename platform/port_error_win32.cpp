#include "platform/detail/port_error_win32.h"

#include <winsock2.h>

namespace korvel {

PortError PortErrorFromLastError(std::uint32_t error) {
  const int code = static_cast<int>(error);
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_NAME:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_NOT_READY:
    // A device server that refuses, resets or cannot be reached: no device is there either.
    case WSAECONNREFUSED:
    case WSAECONNRESET:
    case WSAETIMEDOUT:
    case WSAEHOSTUNREACH:
    case WSAENETUNREACH:
    case WSAEHOSTDOWN:
    case WSAEADDRNOTAVAIL:
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA:
      return {PortErrorKind::NoDevice, code};
    // A COM port opened with share mode 0 refuses every further open with "access
    // denied": on Windows that is how a port held by another program shows.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      return {PortErrorKind::Busy, code};
    case ERROR_PRIVILEGE_NOT_HELD:
    case WSAEACCES:
      return {PortErrorKind::Permission, code};
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
    case ERROR_INVALID_HANDLE:
      return {PortErrorKind::NotATerminal, code};
    default:
      return {PortErrorKind::Other, code};
  }
}

}  // namespace korvel
