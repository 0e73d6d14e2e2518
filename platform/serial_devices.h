// What the system tells of the serial devices behind the ports: their stable names, the
// USB adapter's identity and driver, which program holds one, and who may open one. Linux
// reads /sys, /dev and /proc (under roots that tests point at fixture trees); Windows asks
// SetupAPI. Nothing here opens a device.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

struct UsbIdentity {
  std::string vendorId;   // four hex digits, lower case: "0403"
  std::string productId;  // "6001"
  std::string manufacturer;
  std::string product;
  std::string serial;  // "" when the adapter has none
  bool operator==(const UsbIdentity&) const = default;
};

struct SerialDevice {
  std::string path;                      // "/dev/ttyUSB0"; on Windows "COM3"
  std::vector<std::string> stableNames;  // /dev/serial/by-id/..., then /dev/serial/by-path/...
  std::string description;               // Windows: the friendly name
  std::string driver;                    // "ftdi_sio", "ch341-uart", "cdc_acm", "serial8250"
  std::optional<UsbIdentity> usb;        // none for a built-in port
  bool operator==(const SerialDevice&) const = default;
};

struct DeviceHolder {
  int pid = 0;
  std::string program;  // its command name
  bool locks = false;   // it holds a lock on the device, not only a descriptor
  bool operator==(const DeviceHolder&) const = default;
};

struct DeviceAccess {
  std::string group;            // the group that owns the device: "dialout"
  bool groupOpens = false;      // the group may read and write it
  bool userInGroup = false;     // the user's group list names it (perhaps since the last login)
  bool sessionInGroup = false;  // this process has the group now
};

// Where Linux keeps what this reads: tests give fixture trees instead.
struct SystemRoots {
  std::filesystem::path sys = "/sys";
  std::filesystem::path dev = "/dev";
  std::filesystem::path proc = "/proc";
};

// The serial devices present, ordered by path. A built-in UART the kernel found no chip
// for is left out.
std::vector<SerialDevice> ListSerialDevices(const SystemRoots& roots = {});
// The serial device `path` names (a /dev name or one of its stable links); none when the
// system knows no such serial device.
std::optional<SerialDevice> FindSerialDevice(const std::string& path,
                                             const SystemRoots& roots = {});
// The programs that have `path` open or locked (Linux; Windows tells nobody).
std::vector<DeviceHolder> DeviceHolders(const std::string& path, const SystemRoots& roots = {});
// Who may open `path` (Linux); none where the system does not say.
std::optional<DeviceAccess> DeviceAccessOf(const std::string& path);

// The text readers below take what the system (or a device that names itself) wrote.

// The most a sysfs attribute holds: a page.
inline constexpr std::size_t kSysfsAttributeBytes = 4096;
// A sysfs attribute's value: its first line, without the line end and trailing blanks, and
// never longer than kSysfsAttributeBytes.
std::string AttributeText(std::string_view text);

// A file as /proc/locks names it: its device's major and minor numbers and its inode.
struct LockedFile {
  unsigned long deviceMajor = 0;
  unsigned long deviceMinor = 0;
  unsigned long inode = 0;
};
// The pids that /proc/locks text `locks` names as holding a lock on `file`, in its order.
std::vector<int> LockingPidsIn(std::string_view locks, const LockedFile& file);

// A Windows hardware or instance id as the adapter's identity: "USB\VID_0403&PID_6001\A50285BI"
// and "FTDIBUS\VID_0403+PID_6001+A50285BIA\0000" name vendor, product and serial; none for an
// id without a vendor (a built-in port). Names and texts stay empty: ids do not carry them.
std::optional<UsbIdentity> ParseHardwareId(std::string_view id);

}  // namespace korvel
