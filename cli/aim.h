// Where a command finds its module: on the remembered port at the remembered setting, or
// on the port, device and setting its options name instead (then nothing remembered is read
// for that part, and nothing is written), and which module it must be (--serial).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/session.h"
#include "core/json.h"
#include "platform/port_id.h"

namespace korvel::cli {

// The port number --device stands for when no --port gives it one: no COM number maps it.
inline constexpr std::int32_t kDeviceOnlyPort = PortId::kNoNumber;

// The port --device names: its device, as the --port number or as none.
std::optional<PortId> PortStandIn(const Options& options);

// True when the options name the module's port, device or line setting.
bool AimedByOptions(const Options& options);

// Points the program at the command's module (in memory only; the requests of Session then
// require the serial number --serial gives). With a port but no setting from the options,
// `locate` first finds the setting as the sweep does (info's own scan does that itself, so it
// passes false). Gives kExitOk, or the failure status after saying why there is no module to work
// with.
int AimAtModule(Session& s, bool locate);

// "COM3", or for a device no COM number maps the device itself.
std::string PortName(const Session& s, std::int32_t n);
// "COM3 (/dev/ttyUSB0)", or for a device no COM number maps the device itself.
std::string PortWithDevice(const Session& s, std::int32_t n);

// The module a result speaks of: "port" (null for a device without a COM number),
// "device", "setting" and "serial" (null when no presence check read it).
void AddModuleFields(const Session& s, JsonObject& json, std::int32_t port,
                     const std::string& setting, const std::string& serial);

// True when the last presence check found a module other than the one --serial requires.
bool WrongModule(const Session& s);
// "COM5 (/dev/pts/3) holds the module BBBB0005, not AAAA0003: nothing more was sent to it".
std::string WrongModuleText(const Session& s, std::int32_t port);

}  // namespace korvel::cli
