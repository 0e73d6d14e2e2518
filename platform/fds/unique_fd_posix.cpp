/*
 * Empties the holder before close(2), so a second Close does nothing.
 */
#include "platform/fds/unique_fd.h"

#include <unistd.h>

namespace korvel {

bool UniqueFd::Close() {
  const int fd = std::exchange(fd_, -1);
  return fd < 0 || ::close(fd) == 0;
}

}  // namespace korvel
