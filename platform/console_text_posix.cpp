#include "platform/console_text.h"

namespace korvel {

// A POSIX terminal takes the bytes as they come; the locale is the user's business.
Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

}  // namespace korvel
