// The four settings kept from one run to the next, in the registry key
// HKEY_LOCAL_MACHINE\Software\VORDA\KORVEL_Tools, or the same path under
// HKEY_CURRENT_USER for a user who may not write the machine's key. No registry failure
// escapes these calls: loading falls back on the defaults and a save leaves the fields as they
// are, and each gives what stood in the way, for the face to tell.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/languages.h"
#include "platform/line_setting.h"
#include "platform/result.h"

namespace korvel {

struct ToolSettings {
  std::int32_t ScanCommNo = 0;                     // COMn of the module found last; 0 = none
  std::string ScanBaudRate = kDefaultLineSetting;  // its line-setting text
  std::int32_t ScanBaudRateNo = kDefaultLineSettingIndex;  // its index in LineSettingTable
  std::string LanguageFlag = "English";  // "English", "ChineseGB" or "ChineseBIG5"
};

// Why a load or a save was not done: "<file>: <cause>".
struct SettingsError {
  std::string problem;
  bool operator==(const SettingsError&) const = default;
};
// What became of a load or a save: done, or why not.
using SettingsResult = Result<void, SettingsError>;

// Defaults first, then whatever the registry file holds; also derives LanguageIndex. Not done
// when the file is there but cannot be read or parsed as a whole: the defaults stand, and
// every save fails until the file is mended. A value of the wrong type is no such trouble.
SettingsResult LoadSettings(const std::filesystem::path& registryFile, ToolSettings& settings,
                            std::int32_t& LanguageIndex);
// The value Journal of the same key: REG_DWORD 0 turns the journal of finished operations
// off; absent, of another type or unreadable, it is on.
bool LoadJournalSetting(const std::filesystem::path& registryFile);
// Writes ScanCommNo, ScanBaudRateNo and ScanBaudRate, in that order, in one replacement of
// the file: all three or, when one cannot be written, none.
SettingsResult SaveScanSettings(const std::filesystem::path& registryFile,
                                const ToolSettings& settings);
// Writes LanguageFlag.
SettingsResult SaveLanguageFlag(const std::filesystem::path& registryFile,
                                const ToolSettings& settings);

// The warning a face gives for a load or a save that was not done, without the program's
// name: "warning: the settings were not saved: <file>: <cause>", and for a load "warning:
// the settings were not read, the defaults stand: <file>: <cause>".
enum class SettingsStep { Load, Save };
std::string SettingsWarning(SettingsStep step, const SettingsError& error);

// ScanBaudRateNo as an index of LineSettingTable: a stored value outside 0-11 counts as 5.
std::int32_t LineSettingIndex(std::int32_t ScanBaudRateNo);

}  // namespace korvel
