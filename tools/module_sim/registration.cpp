#include "tools/module_sim/registration.h"

#include "platform/registry.h"

namespace korvel::sim {

bool WritePortEntry(const std::filesystem::path& registryFile, const std::string& valueName,
                    const std::string& devicePath, std::string& error) {
  try {
    Registry registry(registryFile, RegistryAccess::KEY_ALL_ACCESS);
    registry.SetRootKey(RootKey::HKEY_LOCAL_MACHINE);
    if (!registry.OpenKey("\\Software\\VORDA\\KORVEL_Tools\\Ports", true)) {
      error = registryFile.string() + ": cannot open the Ports key";
      return false;
    }
    registry.WriteString(valueName, devicePath);
    registry.CloseKey();
    return true;
  } catch (const std::exception& e) {
    error = registryFile.string() + ": " + e.what();
    return false;
  }
}

}  // namespace korvel::sim
