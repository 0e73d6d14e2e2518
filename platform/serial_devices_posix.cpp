// Linux: sysfs names the ttys that have a device behind them and the USB device above each,
// udev's links in /dev/serial give their stable names, and /proc tells who holds one.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "platform/serial_devices.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// A sysfs attribute's text without its line end; "" when there is none. The kernel gives at
// most a page; a fixture tree's file is read no further either.
std::string Attribute(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string text(kSysfsAttributeBytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return AttributeText(text);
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

// The pids /proc/locks names as holding a lock on the file `info` describes.
std::vector<int> LockingPids(const fs::path& proc, const struct stat& info) {
  std::ifstream file(proc / "locks", std::ios::binary);
  std::string locks;
  // One line per lock on the machine: a bound far above any real count, so a file that
  // never ends (a fixture, a FIFO) costs no more.
  constexpr std::size_t kMostBytes = std::size_t{4} << 20;
  locks.resize(kMostBytes);
  file.read(locks.data(), static_cast<std::streamsize>(locks.size()));
  locks.resize(static_cast<std::size_t>(file.gcount()));
  return LockingPidsIn(locks, {major(info.st_dev), minor(info.st_dev), info.st_ino});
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
