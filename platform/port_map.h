// Which device stands behind port number n (COMn).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace korvel {

// The ports the tool knows: COM1 to COM16.
inline constexpr std::int32_t kFirstPort = 1;
inline constexpr std::int32_t kLastPort = 16;

class PortMap {
 public:
  virtual ~PortMap() = default;
  // Device path of COMn; "" when COMn has no device.
  virtual std::string DevicePath(std::int32_t n) const = 0;
};

// Path of COMn when the registry names none: COM1-4 /dev/ttyS0-3,
// COM5-12 /dev/ttyUSB0-7, COM13-16 /dev/ttyACM0-3, "" otherwise. On Windows
// the port is its own device: "COMn" for COM1-COM16.
std::string DefaultDevicePath(std::int32_t n);

// The map kept in the registry file under ...\KORVEL_Tools\Ports, values COM1..COM16,
// read afresh, once, on every lookup so a newly plugged or registered port counts at once.
// Windows names its ports itself: there the map is the identity and reads nothing.
class RegistryPortMap final : public PortMap {
 public:
  explicit RegistryPortMap(std::filesystem::path registryFile);
  std::string DevicePath(std::int32_t n) const override;

 private:
  std::filesystem::path registryFile_;
};

}  // namespace korvel
