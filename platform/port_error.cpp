#include "platform/port_error.h"

#include <cerrno>

#include "platform/system_error.h"

namespace korvel {

PortError PortErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
    // A device server that refuses, resets or cannot be reached: no device is there either.
    case ECONNREFUSED:
    case ECONNRESET:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EADDRNOTAVAIL:
      return {PortErrorKind::NoDevice, error};
    case EBUSY:
    case EWOULDBLOCK:
      return {PortErrorKind::Busy, error};
    case EACCES:
    case EPERM:
    case EROFS:
      return {PortErrorKind::Permission, error};
    case ENOTTY:
      return {PortErrorKind::NotATerminal, error};
    default:
      return {PortErrorKind::Other, error};
  }
}

std::string PortErrorText(const PortError& error) {
  if (error.systemError != 0) {
    return SystemErrorMessage(error.systemError);
  }
  switch (error.kind) {
    case PortErrorKind::NoDevice:
      return "no device for this port";
    case PortErrorKind::Busy:
      return "held by another program";
    case PortErrorKind::Permission:
      return "not permitted";
    case PortErrorKind::NotATerminal:
      return "not a serial line";
    case PortErrorKind::OwnTerminal:
      return "the terminal this program runs on";
    case PortErrorKind::Other:
      break;
  }
  return "cannot open";
}

}  // namespace korvel
