#include "platform/port_map.h"

#include <exception>

#include "platform/registry.h"

namespace korvel {

namespace {

constexpr const char* kPortsKey = "\\Software\\VORDA\\KORVEL_Tools\\Ports";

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

std::string DefaultDevicePath(std::int32_t n) {
  for (const DeviceRange& range : kDefaultRanges) {
    if (n >= range.firstPort && n <= range.lastPort) {
      return range.devicePrefix + std::to_string(n - range.firstPort);
    }
  }
  return "";
}

RegistryPortMap::RegistryPortMap(std::filesystem::path registryFile)
    : registryFile_(std::move(registryFile)) {}

std::string RegistryPortMap::DevicePath(std::int32_t n) const {
  if (n < kFirstPort || n > kLastPort) {
    return "";
  }
  const std::string name = "COM" + std::to_string(n);
  // An entry that is not text counts as no entry.
  if (held_) {
    const auto mapped = held_->find(name);
    return mapped != held_->end() ? mapped->second : DefaultDevicePath(n);
  }
  // One read of the file per lookup: a port plugged or registered since counts at once.
  const std::optional<std::string> mapped =
      ReadRegistryString(registryFile_, RootKey::HKEY_LOCAL_MACHINE, kPortsKey, name);
  return mapped ? *mapped : DefaultDevicePath(n);
}

bool WritePortMapEntry(const std::filesystem::path& registryFile, std::int32_t n,
                       const std::string& device, std::string& error) {
  if (n < kFirstPort || n > kLastPort) {
    error = "COM" + std::to_string(n) + " is not one of COM" + std::to_string(kFirstPort) + "-COM" +
            std::to_string(kLastPort);
    return false;
  }
  try {
    Registry registry(registryFile, RegistryAccess::KEY_ALL_ACCESS);
    registry.SetRootKey(RootKey::HKEY_LOCAL_MACHINE);
    if (!registry.OpenKey(kPortsKey, true)) {
      error = registryFile.string() + ": the port map cannot be written";
      return false;
    }
    registry.WriteString("COM" + std::to_string(n), device);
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
    map_.held_ = ReadRegistryStrings(map_.registryFile_, RootKey::HKEY_LOCAL_MACHINE, kPortsKey);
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
