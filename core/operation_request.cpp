#include "core/operation_request.h"

#include "core/utf8.h"

namespace korvel {

bool IsRequiredSerial(const std::optional<std::string>& required,
                      const std::string& answeredSerial) {
  // The module's own bytes, whatever language the messages are shown in.
  return !required || ToUtf8(answeredSerial, kModuleTextLanguage) == *required;
}

}  // namespace korvel
