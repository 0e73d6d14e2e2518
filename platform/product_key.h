// The maker's and the product's names under which the tool keeps its settings and its
// journal, in every store: the registry key, the settings file and the journal folder.
#pragma once

#include <string>

namespace korvel {

inline constexpr char kMakerName[] = "VORDA";
// The product in the registry and in the settings file's name.
inline constexpr char kProductKeyName[] = "KORVEL_Tools";
// The product's folder of the journal under Windows' application data.
inline constexpr char kProductFolderName[] = "KORVEL Tools";

// "\Software\VORDA\KORVEL_Tools": the settings key, from the root key.
// The paths are appended, not added: GCC 12 sees operator+ on these strings as a write out of
// bounds (a false -Warray-bounds) once the standard headers come precompiled.
inline std::string SettingsKeyPath() {
  std::string path = "\\Software\\";
  path.append(kMakerName).append("\\").append(kProductKeyName);
  return path;
}

// The port map's key below it.
inline std::string PortsKeyPath() {
  return SettingsKeyPath().append("\\Ports");
}

// "KORVEL_Tools.reg": the settings file where there is no registry.
inline std::string SettingsFileName() {
  return std::string(kProductKeyName).append(".reg");
}

}  // namespace korvel
