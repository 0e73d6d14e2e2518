// Which device stands behind port number n (COMn).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/port_id.h"
#include "platform/result.h"
#include "platform/serial_port.h"

namespace korvel {

// The ports the tool knows: COM1 to COM16.
inline constexpr std::int32_t kFirstPort = 1;
inline constexpr std::int32_t kLastPort = 16;

// The highest COMn a command may name: COM16 here, COM255 on Windows, where USB adapters
// often get numbers beyond 16.
std::int32_t HighestNamedPort();

// What a device given by its name (korvel-cli --device) is on this system.
struct NamedDevice {
  enum class Kind {
    OwnDevice,   // a device of its own: a path, a device server's address
    SystemPort,  // the system's own name of COM`port` (Windows: "COMn", "\\.\COMn")
    NotAPort,    // nothing this system opens as a port (Windows: "NUL", "CON", a file)
  };
  Kind kind = Kind::OwnDevice;
  std::int32_t port = PortId::kNoNumber;  // SystemPort: its number
};

// POSIX: every name is a device of its own, opened as it is. Windows opens its serial ports by
// their numbers alone: a server's address is a device of its own, COMn and \\.\COMn (n from
// kFirstPort to HighestNamedPort()) are COMn, and any other name is no port.
NamedDevice NamedDeviceOf(std::string_view device);

class PortMap {
 public:
  virtual ~PortMap() = default;
  // Device path of COMn; "" when COMn has no device.
  virtual std::string DevicePath(std::int32_t n) const = 0;

  // `port` with its device, the one given with it or else the map's: the one lookup of a port
  // before it is opened, so the backend that opens it never reads the map.
  ResolvedPort Resolve(const PortId& port) const {
    return {port.number(), port.device().empty() ? DevicePath(port.number()) : port.device()};
  }

 private:
  friend class PortMapSnapshot;
  // From now on answers from one read of the map, until DropRead; false when it already
  // does or reads nothing (a map in memory, Windows' own ports).
  virtual bool HoldRead() const { return false; }
  virtual void DropRead() const {}
};

// Path of COMn when the registry names none: COM1-4 /dev/ttyS0-3,
// COM5-12 /dev/ttyUSB0-7, COM13-16 /dev/ttyACM0-3, "" otherwise. On Windows
// the port is its own device: "COMn" for COM1 up to HighestNamedPort().
std::string DefaultDevicePath(std::int32_t n);

// The map kept in the registry file under ...\KORVEL_Tools\Ports, values COM1..COM16,
// read afresh on every lookup so a newly plugged or registered port counts at once; while
// a PortMapSnapshot holds it, lookups answer from the one read the snapshot made.
// Windows names its ports itself: there the map is the identity and reads nothing.
// A stand-in port (a device a face was given, under a COM number or none) names its own
// device instead, whatever the file says.
class RegistryPortMap final : public PortMap {
 public:
  explicit RegistryPortMap(std::filesystem::path registryFile,
                           std::optional<PortId> standIn = std::nullopt);
  std::string DevicePath(std::int32_t n) const override;

 private:
  bool HoldRead() const override;
  void DropRead() const override { held_.reset(); }
  // The stand-in's device when n is its number.
  std::optional<std::string> StandInFor(std::int32_t n) const;

  std::filesystem::path registryFile_;
  std::optional<PortId> standIn_;
  // The Ports key as a snapshot read it, by value name in upper case.
  mutable std::optional<std::map<std::string, std::string>> held_;
};

// Why the port map was not changed: the number or device it refuses, or where the store
// refused and why ("<file>: <cause>").
struct PortMapError {
  std::string problem;
  bool operator==(const PortMapError&) const = default;
};

// Names `device` as COMn in the registry file's port map ("": no device), under the file's
// lock and in one replacement, like every save. On Windows, which names its ports itself,
// only a device server's address may be named.
Result<void, PortMapError> WritePortMapEntry(const std::filesystem::path& registryFile,
                                             std::int32_t n, const std::string& device);

inline std::optional<std::string> RegistryPortMap::StandInFor(std::int32_t n) const {
  if (standIn_ && standIn_->number() == n)
    return standIn_->device();
  return std::nullopt;
}

// One read of the map for a stretch of work that opens many ports (an operation): the
// port numbers stay those of its start. An inner snapshot changes nothing.
class PortMapSnapshot {
 public:
  explicit PortMapSnapshot(const PortMap& map) : map_(map), took_(map.HoldRead()) {}
  ~PortMapSnapshot() {
    if (took_)
      map_.DropRead();
  }
  PortMapSnapshot(const PortMapSnapshot&) = delete;
  PortMapSnapshot& operator=(const PortMapSnapshot&) = delete;

 private:
  const PortMap& map_;
  bool took_;
};

}  // namespace korvel
