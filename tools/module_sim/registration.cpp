#include "tools/module_sim/registration.h"

#include "platform/port_map.h"

namespace korvel::sim {

bool WritePortEntry(const std::filesystem::path& registryFile, const std::string& valueName,
                    const std::string& devicePath, std::string& error) {
  // "COMn" as PortValueName gave it: the number after the three letters.
  return WritePortMapEntry(registryFile, std::stoi(valueName.substr(3)), devicePath, error);
}

}  // namespace korvel::sim
