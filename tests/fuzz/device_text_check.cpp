/*
 * Feeds arbitrary text to the parsers for serial device descriptions and returns a sentence for
 * the first broken rule, or nothing if the rules hold. CheckDeviceText picks one of three checks
 * by the first byte and hands it the rest as text. The right answer for random text is unknown, so
 * the checks compare each result with its own input.
 */
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "platform/serial_devices.h"
#include "tests/fuzz/fuzz_checks.h"

namespace korvel::fuzz {

namespace {

bool LowerHex(std::string_view text) {
  // The lambda takes unsigned char because isdigit is undefined for negative values.
  return text.size() == 4 && std::all_of(text.begin(), text.end(), [](unsigned char c) {
           return std::isdigit(c) != 0 || (c >= 'a' && c <= 'f');
         });
}

std::optional<std::string> CheckHardwareId(std::string_view id) {
  const std::optional<UsbIdentity> identity = ParseHardwareId(id);
  // Refusing the text is a valid answer.
  if (!identity)
    return std::nullopt;
  if (!LowerHex(identity->vendorId) || !LowerHex(identity->productId))
    return "vendor or product is not four lower-case hex digits";
  // An empty serial passes, as find returns 0 for it.
  if (identity->serial.find('\\') != std::string::npos ||
      id.find(identity->serial) == std::string_view::npos)
    return "the serial number is no part of the id between its separators";
  if (!identity->manufacturer.empty() || !identity->product.empty())
    return "an id names a manufacturer or product";
  return std::nullopt;
}

std::optional<std::string> CheckAttribute(std::string_view text) {
  const std::string value = AttributeText(text);
  if (value.size() > kSysfsAttributeBytes || !text.starts_with(value))
    return "an attribute's value is no bounded start of its text";
  if (value.find('\n') != std::string::npos ||
      (!value.empty() && (value.back() == ' ' || value.back() == '\r')))
    return "an attribute's value keeps its line end";
  return std::nullopt;
}

// The file the locks are asked about comes from the input's first bytes.
std::optional<std::string> CheckLocks(std::string_view text) {
  const LockedFile file{.deviceMajor = text.empty() ? 0u : static_cast<unsigned char>(text[0]),
                        .deviceMinor = text.size() < 2 ? 0u : static_cast<unsigned char>(text[1]),
                        .inode = 86};
  for (const int pid : LockingPidsIn(text, file)) {
    // Searched as decimal text, so 7 is also found in "007".
    if (pid <= 0 || text.find(std::to_string(pid)) == std::string_view::npos)
      return "a pid that the text does not hold";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckDeviceText(Input input) {
  // Without a first byte there is nothing to choose by, and size() - 1 would wrap round.
  if (input.empty())
    return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(input.data()) + 1, input.size() - 1);
  switch (input[0] % 3) {
    case 0:
      return CheckHardwareId(text);
    case 1:
      return CheckAttribute(text);
    default:
      return CheckLocks(text);
  }
}

}  // namespace korvel::fuzz
