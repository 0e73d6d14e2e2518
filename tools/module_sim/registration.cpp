/*
 * Enters a device path in the port map under the number read from its port name; a name that
 * yields no number is passed on as PortId::kNoNumber.
 */
#include "tools/module_sim/registration.h"

#include "platform/port_id.h"

namespace korvel::sim {

Result<void, PortMapError> WritePortEntry(const std::filesystem::path& registryFile,
                                          const std::string& valueName,
                                          const std::string& devicePath) {
  // "COMn" as PortValueName gave it.
  const std::int32_t n = PortId::NumberOfName(valueName).value_or(PortId::kNoNumber);
  return WritePortMapEntry(registryFile, n, devicePath);
}

}  // namespace korvel::sim
