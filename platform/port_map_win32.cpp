// Windows: COMn is the system's own name of the port, so the map is the identity.
#include "platform/port_map.h"

#include "platform/port_id.h"

namespace korvel {

std::int32_t HighestNamedPort() {
  return 255;
}

std::string DefaultDevicePath(std::int32_t n) {
  return n >= kFirstPort && n <= HighestNamedPort() ? PortId::Com(n).ValueName() : "";
}

RegistryPortMap::RegistryPortMap(std::filesystem::path registryFile, std::optional<PortId> standIn)
    : registryFile_(std::move(registryFile)), standIn_(std::move(standIn)) {}

std::string RegistryPortMap::DevicePath(std::int32_t n) const {
  if (const std::optional<std::string> device = StandInFor(n))
    return *device;
  return DefaultDevicePath(n);
}

bool WritePortMapEntry(const std::filesystem::path&, std::int32_t, const std::string&,
                       std::string& error) {
  error = "Windows names its COM ports itself; the port map is for Linux";
  return false;
}

// Nothing is read, so there is nothing to hold.
PortMapSnapshot::PortMapSnapshot(const RegistryPortMap& map) : map_(map) {}
PortMapSnapshot::~PortMapSnapshot() = default;

}  // namespace korvel
