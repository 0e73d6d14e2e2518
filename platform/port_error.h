// Why a serial port could not be had, as a kind a caller can act on.
#pragma once

#include <string>

namespace korvel {

enum class PortErrorKind {
  NoDevice,      // no device is mapped to the port, or none is there
  Busy,          // another program holds it
  Permission,    // this user may not open it
  NotATerminal,  // something is there, but not a serial line
  OwnTerminal,   // the terminal this program runs on: never a module's line
  Other,         // anything else; the system's errno says what
};

struct PortError {
  PortErrorKind kind = PortErrorKind::Other;
  // The system's code behind the kind (errno on POSIX, GetLastError on Windows);
  // 0 when the system gave none.
  int systemError = 0;
  // What the other end did, where no system code says it (a device server that set another
  // line setting than the one asked for); "" when the kind and the code say all.
  std::string detail = {};
  bool operator==(const PortError&) const = default;
};

// The one place where an errno of opening or taking a port, or of connecting to a device
// server, becomes a PortError.
PortError PortErrorFromErrno(int error);

// The tool's words for each kind: the reason where the system gave none, the refusal as
// a message about the port says it, and the port's state in a listing of ports.
struct PortErrorWords {
  const char* reason;   // "held by another program"
  const char* refusal;  // "busy"
  const char* state;    // "busy"
};
const PortErrorWords& WordsOf(PortErrorKind kind);

// "Permission denied" and the like: the detail when there is one, else the system's words when
// it gave an errno.
std::string PortErrorText(const PortError& error);

}  // namespace korvel
