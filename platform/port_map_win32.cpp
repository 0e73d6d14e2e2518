// Windows: COMn is the system's own name of the port, so the map is the identity, except for
// a number the Ports key points at a serial device server's address.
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
  for (const RootKey root : {RootKey::CurrentUser, RootKey::LocalMachine}) {
    const std::optional<std::string> mapped =
        ReadRegistryString(registryFile_, root, PortsKeyPath(), PortId::Com(n).ValueName());
    if (mapped)
      return IsNetworkAddress(*mapped) ? *mapped : DefaultDevicePath(n);
  }
  return DefaultDevicePath(n);
}

// Only an address may be named ("" gives the number back to the system's own port), in the
// user's key, which every user may write.
Result<void, PortMapError> WritePortMapEntry(const std::filesystem::path& registryFile,
                                             std::int32_t n, const std::string& device) {
  if (!device.empty() && !IsNetworkAddress(device)) {
    return Unexpected(PortMapError{
        "Windows names its COM ports itself; only a device server's address can be assigned"});
  }
  Registry registry(registryFile, RegistryAccess::ReadWrite);
  registry.SetRootKey(RootKey::CurrentUser);
  if (!registry.OpenKey(PortsKeyPath(), true)) {
    return Unexpected(PortMapError{"the port map cannot be written"});
  }
  const std::string name = PortId::Com(n).ValueName();
  if (RegistryResult<void> written = registry.WriteString(name, device); !written) {
    return Unexpected(PortMapError{"Cannot write '" + name + "': " + written.error().problem});
  }
  return {};
}

// Each lookup reads the one value it needs, so there is nothing to hold.
bool RegistryPortMap::HoldRead() const {
  return false;
}

}  // namespace korvel
