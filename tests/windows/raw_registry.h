// The settings key of the system registry as raw types and bytes, for tests that set up
// what the tool must cope with and check what it stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace korvel::test {

// Registry value types by number (<windows.h> turns the tool's own names into macros).
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;

// HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, and the user's VirtualStore copy of the machine's
// key, where Windows put the writes of the 32-bit tool run without elevation.
enum class Hive { User, Machine, VirtualStore };

// Value `name` of Software\VORDA\KORVEL_Tools under `hive` (32-bit view, as the tool
// opens it; the VirtualStore copy at its own path) set to `data` of `type`; the key is
// created when missing.
void SetRawValue(Hive hive, const std::string& name, std::uint32_t type, const std::string& data);
// Type and bytes of the value; nothing when the key or the value is not there.
std::optional<std::pair<std::uint32_t, std::string>> RawValue(Hive hive, const std::string& name);
bool SettingsKeyExists(Hive hive);
std::string DwordBytes(std::uint32_t value);

// Lets everyone read the machine's settings key but not change it, as current Windows
// treats a standard user; gives false when the system does not enforce that here.
bool MakeMachineKeyReadOnly();
// Full access again, so the key can be removed.
void MakeMachineKeyWritable();

}  // namespace korvel::test
