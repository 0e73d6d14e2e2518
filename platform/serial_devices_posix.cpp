// Linux: sysfs names the ttys that have a device behind them and the USB device above each,
// udev's links in /dev/serial give their stable names, and /proc tells who holds one.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/serial_devices.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// A sysfs attribute's text without its line end; "" when there is none.
std::string Attribute(const fs::path& file) {
  std::ifstream in(file);
  std::string text;
  std::getline(in, text);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text;
}

// The USB device a tty hangs below: the nearest folder above it with a vendor id.
std::optional<UsbIdentity> UsbAbove(const fs::path& device, const fs::path& sys) {
  for (fs::path folder = device; folder.has_relative_path() && folder != sys;
       folder = folder.parent_path()) {
    if (!fs::exists(folder / "idVendor"))
      continue;
    return UsbIdentity{.vendorId = Attribute(folder / "idVendor"),
                       .productId = Attribute(folder / "idProduct"),
                       .manufacturer = Attribute(folder / "manufacturer"),
                       .product = Attribute(folder / "product"),
                       .serial = Attribute(folder / "serial")};
  }
  return std::nullopt;
}

// The links in dev/serial/<kind> that lead to `device`.
std::vector<std::string> LinksTo(const fs::path& device, const fs::path& folder) {
  std::vector<std::string> links;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const fs::path target = fs::read_symlink(entry.path(), ec);
    if (!ec && (folder / target).lexically_normal() == device.lexically_normal())
      links.push_back(entry.path().string());
  }
  std::sort(links.begin(), links.end());
  return links;
}

// Serial device `name` (ttyUSB0) as sysfs tells it; none for a tty without a device (a
// console, a pty) or a built-in UART slot with no chip.
std::optional<SerialDevice> Describe(const std::string& name, const SystemRoots& roots) {
  const fs::path tty = roots.sys / "class" / "tty" / name;
  std::error_code ec;
  const fs::path device = fs::canonical(tty / "device", ec);
  if (ec)
    return std::nullopt;
  // The UART driver keeps a tty for every slot a UART may be in; type 0 is one with none.
  if (Attribute(tty / "type") == "0")
    return std::nullopt;
  const std::string driver = fs::read_symlink(device / "driver", ec).filename().string();
  const fs::path path = roots.dev / name;
  SerialDevice found{.path = path.string(),
                     .stableNames = LinksTo(path, roots.dev / "serial" / "by-id"),
                     .description = "",
                     .driver = driver,
                     .usb = UsbAbove(device, fs::canonical(roots.sys, ec))};
  const std::vector<std::string> byPath = LinksTo(path, roots.dev / "serial" / "by-path");
  found.stableNames.insert(found.stableNames.end(), byPath.begin(), byPath.end());
  return found;
}

bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::string ProgramName(const fs::path& process) {
  return Attribute(process / "comm");
}

// A number of /proc/locks in `base`; none for anything else.
std::optional<unsigned long> Number(std::string_view text, int base) {
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size() || text.empty())
    return std::nullopt;
  return value;
}

// Whether a /proc/locks file field "MAJOR:MINOR:INODE" (device numbers in hex) is `info`.
bool SameFile(std::string_view field, const struct stat& info) {
  const std::size_t first = field.find(':');
  const std::size_t second = field.find(':', first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos)
    return false;
  const auto majorNumber = Number(field.substr(0, first), 16);
  const auto minorNumber = Number(field.substr(first + 1, second - first - 1), 16);
  const auto inode = Number(field.substr(second + 1), 10);
  return majorNumber == major(info.st_dev) && minorNumber == minor(info.st_dev) &&
         inode == info.st_ino;
}

// The pids /proc/locks names as holding a lock on the file `info` describes.
std::vector<int> LockingPids(const fs::path& proc, const struct stat& info) {
  std::vector<int> pids;
  std::ifstream locks(proc / "locks");
  for (std::string line; std::getline(locks, line);) {
    if (line.find("->") != std::string::npos)
      continue;  // waiting for the lock, not holding it
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, file;
    if (fields >> number >> kind >> mode >> access >> pid >> file && SameFile(file, info)) {
      if (const auto holder = Number(pid, 10))
        pids.push_back(static_cast<int>(*holder));
    }
  }
  return pids;
}

bool InGroupList(gid_t gid) {
  const int count = ::getgroups(0, nullptr);
  std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
  if (count > 0 && ::getgroups(count, groups.data()) < 0)
    return false;
  return ::getegid() == gid || std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// The user's groups as the group database lists them, whether or not this login has them.
bool UserInGroup(gid_t gid) {
  const passwd* user = ::getpwuid(::getuid());
  if (user == nullptr)
    return false;
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0)
      return false;
  }
  groups.resize(static_cast<std::size_t>(count));
  return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

}  // namespace

std::vector<SerialDevice> ListSerialDevices(const SystemRoots& roots) {
  std::vector<SerialDevice> devices;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(roots.sys / "class" / "tty", ec)) {
    if (auto device = Describe(entry.path().filename().string(), roots))
      devices.push_back(std::move(*device));
  }
  std::sort(devices.begin(), devices.end(),
            [](const SerialDevice& a, const SerialDevice& b) { return a.path < b.path; });
  return devices;
}

std::optional<SerialDevice> FindSerialDevice(const std::string& path, const SystemRoots& roots) {
  std::error_code ec;
  const fs::path resolved = fs::canonical(path, ec);
  const fs::path devices = fs::canonical(roots.dev, ec);
  if (resolved.empty() || resolved.parent_path() != devices)
    return std::nullopt;
  return Describe(resolved.filename().string(), roots);
}

std::vector<DeviceHolder> DeviceHolders(const std::string& path, const SystemRoots& roots) {
  std::vector<DeviceHolder> holders;
  std::error_code ec;
  const fs::path device = fs::canonical(path, ec);
  struct stat info {};
  if (ec || ::stat(device.c_str(), &info) != 0)
    return holders;
  std::vector<int> lockers = LockingPids(roots.proc, info);
  std::vector<int> pids = lockers;
  for (const auto& process : fs::directory_iterator(roots.proc, ec)) {
    if (!AllDigits(process.path().filename().string()))
      continue;
    std::error_code denied;
    for (const auto& fd : fs::directory_iterator(process.path() / "fd", denied)) {
      if (fs::read_symlink(fd.path(), denied) == device) {
        pids.push_back(std::stoi(process.path().filename().string()));
        break;
      }
    }
  }
  std::sort(pids.begin(), pids.end());
  pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
  for (const int pid : pids) {
    if (pid != ::getpid())
      holders.push_back({.pid = pid,
                         .program = ProgramName(roots.proc / std::to_string(pid)),
                         .locks = std::find(lockers.begin(), lockers.end(), pid) != lockers.end()});
  }
  return holders;
}

std::optional<DeviceAccess> DeviceAccessOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return std::nullopt;
  DeviceAccess access;
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  access.group = ::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 &&
                         found != nullptr
                     ? found->gr_name
                     : std::to_string(info.st_gid);
  access.groupOpens = (info.st_mode & S_IRGRP) != 0 && (info.st_mode & S_IWGRP) != 0;
  access.userInGroup = UserInGroup(info.st_gid);
  access.sessionInGroup = InGroupList(info.st_gid);
  return access;
}

}  // namespace korvel
