#include "platform/fds/standard_fds.h"

#include <windows.h>

#include <cstdio>

namespace korvel {
namespace {

struct StandardStream {
  DWORD handle;
  std::FILE* stream;
  const char* mode;
};

}  // namespace

// A COM port opened by CreateFile never becomes a standard handle, so output cannot reach
// it; but a program started without a console (a detached process, a service) has no
// standard handles, and every write would fail. Those streams go to NUL, as on Linux to
// /dev/null, so that a command's success does not hinge on output nobody asked to see.
bool EnsureStandardDescriptors() {
  const StandardStream streams[] = {
      {.handle = STD_INPUT_HANDLE, .stream = stdin, .mode = "r"},
      {.handle = STD_OUTPUT_HANDLE, .stream = stdout, .mode = "w"},
      {.handle = STD_ERROR_HANDLE, .stream = stderr, .mode = "w"},
  };
  for (const StandardStream& standard : streams) {
    const HANDLE handle = ::GetStdHandle(standard.handle);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
      continue;
    if (std::freopen("NUL", standard.mode, standard.stream) == nullptr)
      return false;
  }
  return true;
}

}  // namespace korvel
