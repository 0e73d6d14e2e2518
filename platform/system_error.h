// The one place where an errno value becomes a message.
#pragma once

#include <string>

namespace korvel {

// "Permission denied" and the like, for errno `error`.
std::string SystemErrorMessage(int error);

}  // namespace korvel
