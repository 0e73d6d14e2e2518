#include "platform/port_map.h"

#include <exception>

#include "platform/port_id.h"
#include "platform/product_key.h"
#include "platform/registry.h"

namespace korvel {

namespace {

struct DeviceRange {
  std::int32_t firstPort;
  std::int32_t lastPort;
  const char* devicePrefix;
};

// Built-in ports keep their traditional numbers; USB adapters follow, as on Windows.
constexpr DeviceRange kDefaultRanges[] = {
    {1, 4, "/dev/ttyS"},
    {5, 12, "/dev/ttyUSB"},
    {13, kLastPort, "/dev/ttyACM"},
};

}  // namespace

std::int32_t HighestNamedPort() {
  return kLastPort;
}

NamedDevice NamedDeviceOf(std::string_view /*device*/) {
  return {};
}

std::string DefaultDevicePath(std::int32_t n) {
  for (const DeviceRange& range : kDefaultRanges) {
    if (n >= range.firstPort && n <= range.lastPort) {
      return range.devicePrefix + std::to_string(n - range.firstPort);
    }
  }
  return "";
}

RegistryPortMap::RegistryPortMap(std::filesystem::path registryFile, std::optional<PortId> standIn)
    : registryFile_(std::move(registryFile)), standIn_(std::move(standIn)) {}

std::string RegistryPortMap::DevicePath(std::int32_t n) const {
  if (const std::optional<std::string> device = StandInFor(n))
    return *device;
  if (n < kFirstPort || n > kLastPort) {
    return "";
  }
  const std::string name = PortId::Com(n).ValueName();
  // An entry that is not text counts as no entry.
  if (held_) {
    const auto mapped = held_->find(name);
    return mapped != held_->end() ? mapped->second : DefaultDevicePath(n);
  }
  // One read of the file per lookup: a port plugged or registered since counts at once.
  const std::optional<std::string> mapped =
      ReadRegistryString(registryFile_, RootKey::HKEY_LOCAL_MACHINE, PortsKeyPath(), name);
  return mapped ? *mapped : DefaultDevicePath(n);
}

bool WritePortMapEntry(const std::filesystem::path& registryFile, std::int32_t n,
                       const std::string& device, std::string& error) {
  if (n < kFirstPort || n > kLastPort) {
    error = PortId::Com(n).ValueName() + " is not one of " + PortRangeName(kFirstPort, kLastPort);
    return false;
  }
  try {
    Registry registry(registryFile, RegistryAccess::KEY_ALL_ACCESS);
    registry.SetRootKey(RootKey::HKEY_LOCAL_MACHINE);
    if (!registry.OpenKey(PortsKeyPath(), true)) {
      error = registryFile.string() + ": the port map cannot be written";
      return false;
    }
    registry.WriteString(PortId::Com(n).ValueName(), device);
    return true;
  } catch (const std::exception& failure) {
    error = registryFile.string() + ": " + failure.what();
    return false;
  }
}

PortMapSnapshot::PortMapSnapshot(const RegistryPortMap& map) : map_(map) {
  if (map_.held_) {
    return;
  }
  try {
    map_.held_ =
        ReadRegistryStrings(map_.registryFile_, RootKey::HKEY_LOCAL_MACHINE, PortsKeyPath());
    took_ = true;
  } catch (const std::exception&) {
    // Unreadable now: every lookup reads for itself, as without a snapshot.
  }
}

PortMapSnapshot::~PortMapSnapshot() {
  if (took_) {
    map_.held_.reset();
  }
}

}  // namespace korvel
