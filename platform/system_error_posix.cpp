#include "platform/system_error.h"

#include <cstring>

namespace korvel {

std::string SystemErrorMessage(int error) {
  char buffer[256] = {};
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* text = strerror_r(error, buffer, sizeof buffer);
  return text != nullptr ? text : "error " + std::to_string(error);
}

}  // namespace korvel
