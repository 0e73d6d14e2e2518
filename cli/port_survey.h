// What `ports` finds out about a port: whether the tool could have it now, and what the
// system knows of the device behind it (its stable names, the adapter, who holds it, who
// may open it). Nothing is ever sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/session.h"
#include "platform/serial_devices.h"

namespace korvel::cli {

struct PortState {
  std::optional<std::int32_t> n;  // none: a serial device no COM number maps
  std::string device;             // "" when the map names none
  bool exists = false;            // a file is there
  std::optional<bool> terminal;   // none when it could not be told
  std::string state;              // "free", "busy", "no device", "unmapped", ...
  std::string reason;             // the system's words for a refusal
  std::optional<SerialDevice> serial;
  std::vector<DeviceHolder> holders;   // for a busy port
  std::optional<DeviceAccess> access;  // for a port this user may not open
};

// COMn, opened exactly as an operation opens it and closed at once.
PortState SurveyPort(Session& s, std::int32_t n);
// A port's state as `ports --json` gives it.
JsonObject PortJson(const PortState& port);
// The lines under a port's row: its names, its adapter, who holds it, what fixes a refusal.
std::vector<std::string> DetailLines(const PortState& port);

// The serial devices present that none of `mapped` names, by path or stable name.
std::vector<PortState> UnmappedDevices(const std::vector<PortState>& mapped);

}  // namespace korvel::cli
