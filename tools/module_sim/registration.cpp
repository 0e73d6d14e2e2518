#include "tools/module_sim/registration.h"

#include "platform/port_id.h"
#include "platform/port_map.h"

namespace korvel::sim {

bool WritePortEntry(const std::filesystem::path& registryFile, const std::string& valueName,
                    const std::string& devicePath, std::string& error) {
  // "COMn" as PortValueName gave it.
  const std::int32_t n = PortId::NumberOfName(valueName).value_or(PortId::kNoNumber);
  return WritePortMapEntry(registryFile, n, devicePath, error);
}

}  // namespace korvel::sim
