// Naming the simulator's device in the tool's port map, so the tool finds the
// simulated module under a port number.
#pragma once

#include <filesystem>
#include <string>

namespace korvel::sim {

// Writes `devicePath` as REG_SZ `valueName` under
// HKEY_LOCAL_MACHINE\Software\VORDA\KORVEL_Tools\Ports in `registryFile`;
// "" marks the port as having no device. Gives false and the reason in `error`.
bool WritePortEntry(const std::filesystem::path& registryFile, const std::string& valueName,
                    const std::string& devicePath, std::string& error);

}  // namespace korvel::sim
