#include "platform/port_map.h"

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
      // The suffix counts from the range's first port: COM7 gives 7 - 5 = 2, so /dev/ttyUSB2.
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
    // An entry with empty text is still an entry and gives "", no device; only a missing one falls
    // back to the default.
    return mapped != held_->end() ? mapped->second : DefaultDevicePath(n);
  }
  // One read of the file per lookup: a port plugged or registered since counts at once.
  const std::optional<std::string> mapped =
      ReadRegistryString(registryFile_, RootKey::LocalMachine, PortsKeyPath(), name);
  return mapped ? *mapped : DefaultDevicePath(n);
}

Result<void, PortMapError> WritePortMapEntry(const std::filesystem::path& registryFile,
                                             std::int32_t n, const std::string& device) {
  if (n < kFirstPort || n > kLastPort) {
    return Unexpected(PortMapError{PortId::Com(n).ValueName() + " is not one of " +
                                   PortRangeName(kFirstPort, kLastPort)});
  }
  const std::string where = registryFile.string() + ": ";
  Registry registry(registryFile, RegistryAccess::ReadWrite);
  registry.SetRootKey(RootKey::LocalMachine);
  if (!registry.OpenKey(PortsKeyPath(), true)) {
    return Unexpected(PortMapError{where + "the port map cannot be written"});
  }
  const std::string name = PortId::Com(n).ValueName();
  if (RegistryResult<void> written = registry.WriteString(name, device); !written) {
    return Unexpected(
        PortMapError{where + "Cannot write '" + name + "': " + written.error().problem});
  }
  return {};
}

bool RegistryPortMap::HoldRead() const {
  // False tells an inner snapshot that it took nothing, so its destructor leaves the read for the
  // outer one to drop.
  if (held_) {
    return false;
  }
  // An empty map counts as held too: lookups then give the defaults without reading the file
  // again.
  held_ = ReadRegistryStrings(registryFile_, RootKey::LocalMachine, PortsKeyPath());
  return true;
}

}  // namespace korvel
