#include "platform/console_text.h"

#include <windows.h>

namespace korvel {

// Without a console (output to a file or a pipe) GetConsoleOutputCP gives 0 and nothing
// is changed: the bytes go out as UTF-8 either way.
Utf8Console::Utf8Console() {
  const UINT current = ::GetConsoleOutputCP();
  if (current != 0 && current != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8))
    previous_ = current;
}

Utf8Console::~Utf8Console() {
  if (previous_ != 0)
    ::SetConsoleOutputCP(previous_);
}

}  // namespace korvel
