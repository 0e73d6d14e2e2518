// The one place where a system error code becomes a message.
#pragma once

#include <string>

namespace korvel {

// "Permission denied" and the like, for `error`: an errno on POSIX, a GetLastError
// code on Windows (the code PortError carries on each).
std::string SystemErrorMessage(int error);

}  // namespace korvel
