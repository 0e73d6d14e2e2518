#include "core/settings.h"

#include "core/languages.h"
#include "link/module_link.h"
#include "platform/registry.h"

namespace korvel {

namespace {

constexpr const char* kSettingsKey = "\\Software\\VORDA\\KORVEL_Tools";

// Fills the fields in their stored order; a raise leaves that field and every later one as it is.
void ReadStoredSettings(Registry& registry, ToolSettings& settings, std::int32_t& LanguageIndex) {
  registry.SetRootKey(RootKey::HKEY_LOCAL_MACHINE);
  if (!registry.OpenKey(kSettingsKey, false)) {
    return;
  }
  const ToolSettings defaults;
  settings.ScanCommNo =
      registry.ValueExists("ScanCommNo") ? registry.ReadInteger("ScanCommNo") : defaults.ScanCommNo;
  settings.ScanBaudRate = registry.ValueExists("ScanBaudRate") ? registry.ReadString("ScanBaudRate")
                                                               : defaults.ScanBaudRate;
  settings.ScanBaudRateNo = registry.ValueExists("ScanBaudRateNo")
                                ? registry.ReadInteger("ScanBaudRateNo")
                                : defaults.ScanBaudRateNo;
  settings.LanguageFlag = registry.ValueExists("LanguageFlag") ? registry.ReadString("LanguageFlag")
                                                               : defaults.LanguageFlag;
  LanguageIndex = LanguageOfFlag(settings.LanguageFlag).index;
  registry.CloseKey();
}

// One save: the key opened (created if need be), then `write`. Every registry error is
// dropped here; a failed write keeps what was written before it.
template <typename Write>
void SaveValues(const std::filesystem::path& registryFile, Write write) {
  try {
    Registry registry(registryFile, RegistryAccess::KEY_ALL_ACCESS);
    registry.SetRootKey(RootKey::HKEY_LOCAL_MACHINE);
    if (!registry.OpenKey(kSettingsKey, true)) {
      return;
    }
    write(registry);
    registry.CloseKey();
  } catch (const std::exception&) {
    // Registry trouble never reaches the user.
  }
}

}  // namespace

void LoadSettings(const std::filesystem::path& registryFile, ToolSettings& settings,
                  std::int32_t& LanguageIndex) {
  settings = ToolSettings{};
  LanguageIndex = 0;
  try {
    // Read access only: a key the user may not write still loads.
    Registry registry(registryFile, RegistryAccess::KEY_READ);
    ReadStoredSettings(registry, settings, LanguageIndex);
  } catch (const std::exception&) {
    // Registry trouble never reaches the user; the defaults stand from the failing value on.
  }
}

void SaveScanSettings(const std::filesystem::path& registryFile, const ToolSettings& settings) {
  SaveValues(registryFile, [&settings](Registry& registry) {
    // One replacement of the file: the three values go in together or not at all.
    registry.WriteValues({{"ScanCommNo", settings.ScanCommNo},
                          {"ScanBaudRateNo", settings.ScanBaudRateNo},
                          {"ScanBaudRate", settings.ScanBaudRate}});
  });
}

void SaveLanguageFlag(const std::filesystem::path& registryFile, const ToolSettings& settings) {
  SaveValues(registryFile, [&settings](Registry& registry) {
    registry.WriteString("LanguageFlag", settings.LanguageFlag);
  });
}

std::int32_t LineSettingIndex(std::int32_t ScanBaudRateNo) {
  const auto count = static_cast<std::int32_t>(LineSettingTable.size());
  return ScanBaudRateNo >= 0 && ScanBaudRateNo < count ? ScanBaudRateNo : kDefaultLineSettingIndex;
}

}  // namespace korvel
