// The four settings kept from one run to the next, in the registry key
// HKEY_LOCAL_MACHINE\Software\VORDA\KORVEL_Tools, or the same path under
// HKEY_CURRENT_USER for a user who may not write the machine's key. Every registry failure is
// absorbed inside these calls; none reaches the user.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/languages.h"
#include "link/module_link.h"

namespace korvel {

struct ToolSettings {
  std::int32_t ScanCommNo = 0;               // COMn of the module found last; 0 = none
  std::string ScanBaudRate = "19200,e,8,1";  // its line-setting text
  std::int32_t ScanBaudRateNo = 5;           // its index in LineSettingTable
  std::string LanguageFlag = "English";      // "English", "ChineseGB" or "ChineseBIG5"
};

// Defaults first, then whatever the registry file holds; also derives LanguageIndex.
void LoadSettings(const std::filesystem::path& registryFile, ToolSettings& settings,
                  std::int32_t& LanguageIndex);
// Writes ScanCommNo, ScanBaudRateNo and ScanBaudRate, in that order, in one replacement of
// the file: all three or, when one cannot be written, none.
void SaveScanSettings(const std::filesystem::path& registryFile, const ToolSettings& settings);
// Writes LanguageFlag.
void SaveLanguageFlag(const std::filesystem::path& registryFile, const ToolSettings& settings);

// ScanBaudRateNo as an index of LineSettingTable: a stored value outside 0-11 counts as 5.
std::int32_t LineSettingIndex(std::int32_t ScanBaudRateNo);

}  // namespace korvel
