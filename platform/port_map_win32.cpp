// Windows: COMn is the system's own name of the port, so the map is the identity, except for
// a number the Ports key points at a serial device server's address.
#include <exception>

#include "platform/network_port.h"
#include "platform/port_id.h"
#include "platform/port_map.h"
#include "platform/product_key.h"
#include "platform/registry.h"

namespace korvel {

std::int32_t HighestNamedPort() {
  return 255;
}

std::string DefaultDevicePath(std::int32_t n) {
  return n >= kFirstPort && n <= HighestNamedPort() ? PortId::Com(n).ValueName() : "";
}

NamedDevice NamedDeviceOf(std::string_view device) {
  if (IsNetworkAddress(device))
    return {};
  std::optional<std::int32_t> n = PortId::NumberOfName(device);
  if (!n)
    n = PortId::NumberOfSystemName(device);
  if (n && *n >= kFirstPort && *n <= HighestNamedPort())
    return {.kind = NamedDevice::Kind::SystemPort, .port = *n};
  return {.kind = NamedDevice::Kind::NotAPort};
}

RegistryPortMap::RegistryPortMap(std::filesystem::path registryFile, std::optional<PortId> standIn)
    : registryFile_(std::move(registryFile)), standIn_(std::move(standIn)) {}

std::string RegistryPortMap::DevicePath(std::int32_t n) const {
  if (const std::optional<std::string> device = StandInFor(n))
    return *device;
  if (n < kFirstPort || n > HighestNamedPort())
    return "";
  // The user's own map first, as the user writes it; then one an administrator set for all.
  for (const RootKey root : {RootKey::HKEY_CURRENT_USER, RootKey::HKEY_LOCAL_MACHINE}) {
    const std::optional<std::string> mapped =
        ReadRegistryString(registryFile_, root, PortsKeyPath(), PortId::Com(n).ValueName());
    if (mapped)
      return IsNetworkAddress(*mapped) ? *mapped : DefaultDevicePath(n);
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
    if (!registry.OpenKey(PortsKeyPath(), true)) {
      error = "the port map cannot be written";
      return false;
    }
    registry.WriteString(PortId::Com(n).ValueName(), device);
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
