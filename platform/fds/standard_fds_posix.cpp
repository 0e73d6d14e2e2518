#include "platform/fds/standard_fds.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace korvel {

bool EnsureStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
      continue;
    // The lowest free descriptor is this one: the lower ones are open by now.
    const int opened = ::open("/dev/null", O_RDONLY);
    if (opened != fd) {
      if (opened >= 0)
        ::close(opened);
      return false;
    }
  }
  return true;
}

}  // namespace korvel
