#include "platform/fds/standard_fds.h"

namespace korvel {

// A COM port opened by CreateFile never becomes a standard handle, so output cannot reach
// it, and there is nothing to take. A program started without a standard handle (a detached
// process, a service) keeps it missing: the C runtime's stream then fails every write
// (EBADF), as a closed descriptor does on POSIX, so what nobody can read is not taken for
// written. (The runtime cannot reopen such a stream either: freopen fails on it.)
bool EnsureStandardDescriptors() {
  return true;
}

}  // namespace korvel
