// Why ports would not open: the system's backend, unchanged, with every refusal noted
// on the way, so a failed operation can say which port was busy or closed to the user.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/program.h"
#include "platform/port_error.h"
#include "platform/port_map.h"
#include "platform/serial_devices.h"
#include "platform/serial_port.h"

namespace korvel {

struct PortRefusal {
  std::string device;  // what the port name stood for
  PortError error;
};

class PortWatch final : public SerialPortWrapper {
 public:
  explicit PortWatch(std::unique_ptr<SerialPortBackend> backend)
      : SerialPortWrapper(*backend), backend_(std::move(backend)) {}

  // The last refusal of each port by its COM number; a later open that succeeds clears it.
  const std::map<std::int32_t, PortRefusal>& refusals() const { return refusals_; }

  PortOpenResult Open(const ResolvedPort& port) override;
  // Noted as the port's refusal too: the open fails at that setting.
  std::optional<PortError> LineSettingRefusal(PortHandle handle) override;
  void Close(PortHandle handle) override;

 private:
  std::unique_ptr<SerialPortBackend> backend_;
  std::map<std::int32_t, PortRefusal> refusals_;
  std::map<PortHandle, std::pair<std::int32_t, std::string>> open_;  // number and device
};

// Puts a PortWatch around a program's backend (ProgramParts::wrapBackend) and leaves it in
// `watch`, which the program then owns.
BackendWrapper Watching(PortWatch*& watch);

// "COM3 (/dev/ttyUSB0): busy, held by minicom (pid 4242)" and the like, with the hint that
// helps: the device's group for a permission refusal.
std::string RefusalText(std::int32_t n, const PortRefusal& refusal);

// Who holds a busy device: "minicom (pid 4242)", the programs that lock it where any does.
std::string HolderNames(const std::vector<DeviceHolder>& holders);

// The adapter behind a device as korvel-cli ports names it: "USB 0403:6001 FTDI FT232R USB
// UART, serial A1B2C3, driver ftdi_sio", "built-in, driver serial8250".
std::string AdapterText(const SerialDevice& device);

// What fixes a refused open, from the device's access: "sudo usermod -aG dialout $USER,
// then log in again", or "" when nothing the user can do is known.
std::string AccessFix(const DeviceAccess& access, const std::string& device);

}  // namespace korvel
