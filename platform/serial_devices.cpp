#include "platform/serial_devices.h"

#include <algorithm>
#include <cctype>

namespace korvel {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// The four hex digits after `tag` ("VID_"), in lower case; "" when not there.
std::string HexAfter(std::string_view id, std::string_view upper, std::string_view tag) {
  const std::size_t at = upper.find(tag);
  if (at == std::string_view::npos || at + tag.size() + 4 > id.size())
    return "";
  const std::string_view digits = id.substr(at + tag.size(), 4);
  const bool hex = std::all_of(digits.begin(), digits.end(),
                               [](unsigned char c) { return std::isxdigit(c) != 0; });
  return hex ? Lower(digits) : "";
}

// "USB\VID_x&PID_y\SERIAL": the third part, unless Windows made it up ("5&2f3a1b2c&0&2"
// names a place on the bus, not the adapter). "FTDIBUS\VID_x+PID_y+SERIAL\0000": the text
// after the product.
std::string SerialOf(std::string_view id, std::string_view upper) {
  if (upper.starts_with("FTDIBUS\\")) {
    const std::size_t plus = id.find('+', id.find('+') + 1);
    if (plus == std::string_view::npos)
      return "";
    const std::string_view rest = id.substr(plus + 1);
    return std::string(rest.substr(0, rest.find('\\')));
  }
  if (!upper.starts_with("USB\\"))
    return "";
  const std::size_t second = id.find('\\', 4);
  if (second == std::string_view::npos)
    return "";
  const std::string_view serial = id.substr(second + 1);
  if (serial.empty() || serial.find_first_of("&\\") != std::string_view::npos)
    return "";
  return std::string(serial);
}

}  // namespace

std::optional<UsbIdentity> ParseHardwareId(std::string_view id) {
  std::string upper(id);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  UsbIdentity identity;
  identity.vendorId = HexAfter(id, upper, "VID_");
  identity.productId = HexAfter(id, upper, "PID_");
  if (identity.vendorId.empty() || identity.productId.empty())
    return std::nullopt;
  identity.serial = SerialOf(id, upper);
  return identity;
}

}  // namespace korvel
