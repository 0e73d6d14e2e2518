// Naming the simulator's device in the tool's port map, so the tool finds the
// simulated module under a port number.
#pragma once

#include <filesystem>
#include <string>

#include "platform/port_map.h"

namespace korvel::sim {

// Writes `devicePath` as REG_SZ `valueName` under
// HKEY_LOCAL_MACHINE\Software\VORDA\KORVEL_Tools\Ports in `registryFile`;
// "" marks the port as having no device.
Result<void, PortMapError> WritePortEntry(const std::filesystem::path& registryFile,
                                          const std::string& valueName,
                                          const std::string& devicePath);

}  // namespace korvel::sim
