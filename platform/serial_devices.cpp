/*
 * Turns text the system wrote into values, with no system calls of its own: a sysfs attribute, the
 * lock table and a Windows device id each go in as a string view. ParseHardwareId makes an
 * upper-case copy for matching and cuts its results from the original at the same offsets.
 * LockingPidsIn takes the table line by line, splits each into fields and compares the device and
 * inode. Malformed input gives an empty string, no value or a skipped line.
 */
#include "platform/serial_devices.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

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
  // `upper` must be as long as `id`, since an offset found in one is used in the other. In
  // "USB\VID_0403&PID_6001" the tag "VID_" is at 4, so the digits are the four from 8.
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
    // With no '+' the inner find gives npos, and npos + 1 wraps to 0; the outer search then finds
    // none either.
    const std::size_t plus = id.find('+', id.find('+') + 1);
    if (plus == std::string_view::npos)
      return "";
    const std::string_view rest = id.substr(plus + 1);
    return std::string(rest.substr(0, rest.find('\\')));
  }
  if (!upper.starts_with("USB\\"))
    return "";
  // Starts at 4 to pass over "USB\" and its own backslash.
  const std::size_t second = id.find('\\', 4);
  if (second == std::string_view::npos)
    return "";
  const std::string_view serial = id.substr(second + 1);
  if (serial.empty() || serial.find_first_of("&\\") != std::string_view::npos)
    return "";
  return std::string(serial);
}

// A number of /proc/locks in `base`; none for anything else.
std::optional<unsigned long> Number(std::string_view text, int base) {
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // from_chars stops at the first character it can't use, so "12x" parses as 12; only an `end` at
  // the end of the text proves it was all number.
  if (error != std::errc() || end != text.data() + text.size() || text.empty())
    return std::nullopt;
  return value;
}

// Whether a /proc/locks file field "MAJOR:MINOR:INODE" (device numbers in hex) is `file`.
bool SameFile(std::string_view field, const LockedFile& file) {
  const std::size_t first = field.find(':');
  const std::size_t second = field.find(':', first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos)
    return false;
  // A part that is no number gives nullopt, which equals no value, so the field doesn't match.
  return Number(field.substr(0, first), 16) == file.deviceMajor &&
         Number(field.substr(first + 1, second - first - 1), 16) == file.deviceMinor &&
         Number(field.substr(second + 1), 10) == file.inode;
}

// The line's fields split at spaces.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t at = line.find_first_not_of(' '); at != std::string_view::npos;
       at = line.find_first_not_of(' ', at)) {
    const std::size_t end = std::min(line.find(' ', at), line.size());
    fields.push_back(line.substr(at, end - at));
    at = end;
  }
  return fields;
}

}  // namespace

std::string AttributeText(std::string_view text) {
  text = text.substr(0, std::min(text.find('\n'), kSysfsAttributeBytes));
  while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
    text.remove_suffix(1);
  return std::string(text);
}

std::vector<int> LockingPidsIn(std::string_view locks, const LockedFile& file) {
  std::vector<int> pids;
  while (!locks.empty()) {
    const std::size_t end = std::min(locks.find('\n'), locks.size());
    const std::string_view line = locks.substr(0, end);
    // The last line may lack its '\n'; then end + 1 would be past the end, which remove_prefix
    // doesn't allow.
    locks.remove_prefix(std::min(end + 1, locks.size()));
    // "1: FLOCK ADVISORY WRITE 1234 08:02:1234567 0 EOF"; a waiter's "->" holds nothing.
    const std::vector<std::string_view> fields = Fields(line);
    // The size test must come before fields[5] is read; in the line above, field 4 is 1234 and
    // field 5 is 08:02:1234567.
    if (line.find("->") != std::string_view::npos || fields.size() < 6 ||
        !SameFile(fields[5], file))
      continue;
    const std::optional<unsigned long> pid = Number(fields[4], 10);
    // A pid of "-1" is already nullopt, as from_chars takes no minus sign for an unsigned type. A
    // process with several locks on the file appears several times.
    if (pid && *pid > 0 && *pid <= static_cast<unsigned long>(std::numeric_limits<int>::max()))
      pids.push_back(static_cast<int>(*pid));
  }
  return pids;
}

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
