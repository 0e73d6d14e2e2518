/*
 * Closes error text with a full stop: "Failed" gains one, "Failed!" does not.
 */
#include "core/error_display.h"

namespace korvel {

std::string ErrorDisplayText(const std::string& message) {
  // Unsigned, so that UTF-8 bytes above 0x7F sort after "." where char is signed.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
    return message + ".";
  return message;
}

}  // namespace korvel
