// Windows: COMn is the system's own name of the port, so the map is the identity, except for
// a number the Ports key points at a serial device server's address.
#include <exception>

#include "platform/network_port.h"
#include "platform/port_map.h"
#include "platform/registry.h"

namespace korvel {

namespace {

constexpr const char* kPortsKey = "\\Software\\VORDA\\KORVEL_Tools\\Ports";

}  // namespace

std::int32_t HighestNamedPort() {
  return 255;
}

std::string DefaultDevicePath(std::int32_t n) {
  return n >= kFirstPort && n <= HighestNamedPort() ? "COM" + std::to_string(n) : "";
}

RegistryPortMap::RegistryPortMap(std::filesystem::path registryFile)
    : registryFile_(std::move(registryFile)) {}

std::string RegistryPortMap::DevicePath(std::int32_t n) const {
  if (n < kFirstPort || n > HighestNamedPort()) {
    return "";
  }
  // The user's own map first, as the user writes it; then one an administrator set for all.
  for (const RootKey root : {RootKey::HKEY_CURRENT_USER, RootKey::HKEY_LOCAL_MACHINE}) {
    const std::optional<std::string> mapped =
        ReadRegistryString(registryFile_, root, kPortsKey, "COM" + std::to_string(n));
    if (mapped) {
      return IsNetworkAddress(*mapped) ? *mapped : DefaultDevicePath(n);
    }
  }
  return DefaultDevicePath(n);
}

// Only an address may be named ("" gives the number back to the system's own port), in the
// user's key, which every user may write.
bool WritePortMapEntry(const std::filesystem::path& registryFile, std::int32_t n,
                       const std::string& device, std::string& error) {
  if (!device.empty() && !IsNetworkAddress(device)) {
    error = "Windows names its COM ports itself; only a device server's address can be assigned";
    return false;
  }
  try {
    Registry registry(registryFile, RegistryAccess::KEY_ALL_ACCESS);
    registry.SetRootKey(RootKey::HKEY_CURRENT_USER);
    if (!registry.OpenKey(kPortsKey, true)) {
      error = "the port map cannot be written";
      return false;
    }
    registry.WriteString("COM" + std::to_string(n), device);
    return true;
  } catch (const std::exception& failure) {
    error = failure.what();
    return false;
  }
}

// Each lookup reads the one value it needs, so there is nothing to hold.
PortMapSnapshot::PortMapSnapshot(const RegistryPortMap& map) : map_(map) {}
PortMapSnapshot::~PortMapSnapshot() = default;

}  // namespace korvel
