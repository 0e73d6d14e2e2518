#include "core/settings.h"

#include <optional>

#include "core/languages.h"
#include "platform/product_key.h"
#include "platform/registry.h"

namespace korvel {

namespace {

// The settings as loading finds them: the key under HKEY_CURRENT_USER, then the one under
// HKEY_LOCAL_MACHINE. Current Windows lets a standard user write only the first, so that is
// where such a user's saves land; the machine's values still count for every value the
// user's key does not hold. With only the machine's key there, this is the machine's key.
class StoredSettings {
 public:
  explicit StoredSettings(const std::filesystem::path& registryFile)
      : user_(registryFile, RegistryAccess::KEY_READ),
        machine_(registryFile, RegistryAccess::KEY_READ) {
    user_.SetRootKey(RootKey::HKEY_CURRENT_USER);
    userOpen_ = user_.OpenKey(SettingsKeyPath(), false);
    machine_.SetRootKey(RootKey::HKEY_LOCAL_MACHINE);
    machineOpen_ = machine_.OpenKey(SettingsKeyPath(), false);
  }

  // Why a key could not be opened although it may be there; empty when both opened or are
  // simply absent.
  std::string Problem() const {
    return machine_.LastErrorMsg().empty() ? user_.LastErrorMsg() : machine_.LastErrorMsg();
  }

  std::int32_t ReadInteger(const std::string& name, std::int32_t fallback) {
    Registry* holder = Holder(name);
    return holder != nullptr ? holder->ReadInteger(name) : fallback;
  }
  std::string ReadString(const std::string& name, const std::string& fallback) {
    Registry* holder = Holder(name);
    return holder != nullptr ? holder->ReadString(name) : fallback;
  }

 private:
  Registry* Holder(const std::string& name) {
    if (userOpen_ && user_.ValueExists(name)) {
      return &user_;
    }
    return machineOpen_ && machine_.ValueExists(name) ? &machine_ : nullptr;
  }

  Registry user_;
  Registry machine_;
  bool userOpen_ = false;
  bool machineOpen_ = false;
};

// Fills the fields in their stored order; a raise leaves that field and every later one as it is.
void ReadStoredSettings(StoredSettings& stored, ToolSettings& settings,
                        std::int32_t& LanguageIndex) {
  const ToolSettings defaults;
  settings.ScanCommNo = stored.ReadInteger("ScanCommNo", defaults.ScanCommNo);
  settings.ScanBaudRate = stored.ReadString("ScanBaudRate", defaults.ScanBaudRate);
  settings.ScanBaudRateNo = stored.ReadInteger("ScanBaudRateNo", defaults.ScanBaudRateNo);
  settings.LanguageFlag = stored.ReadString("LanguageFlag", defaults.LanguageFlag);
  LanguageIndex = LanguageOfFlag(settings.LanguageFlag).index;
}

// The key a save writes to, open: the user's key once there is one (loading prefers it),
// else the machine's where this user may write it, else the user's, created. False when
// none can be had; the registry's LastErrorMsg then says why the last try failed.
bool OpenKeyForSaving(Registry& registry) {
  registry.SetRootKey(RootKey::HKEY_CURRENT_USER);
  if (registry.OpenKey(SettingsKeyPath(), false)) {
    return true;
  }
  registry.SetRootKey(RootKey::HKEY_LOCAL_MACHINE);
  if (registry.OpenKey(SettingsKeyPath(), true)) {
    return true;
  }
  registry.SetRootKey(RootKey::HKEY_CURRENT_USER);
  return registry.OpenKey(SettingsKeyPath(), true);
}

// Why a save failed: what the registry said, else the exception's own words.
std::string SaveProblem(const Registry& registry, const std::filesystem::path& registryFile,
                        const std::string& raised) {
  if (!registry.LastErrorMsg().empty()) {
    return registry.LastErrorMsg();
  }
  return raised.empty() ? registryFile.string() + ": the settings key cannot be opened" : raised;
}

// One save: the key opened (created if need be), then `write`. No registry error escapes;
// a failed write keeps what was written before it, and the result says why.
template <typename Write>
SettingsResult SaveValues(const std::filesystem::path& registryFile, Write write) {
  Registry registry(registryFile, RegistryAccess::KEY_ALL_ACCESS);
  try {
    if (!OpenKeyForSaving(registry)) {
      return {SaveProblem(registry, registryFile, {})};
    }
    write(registry);
    registry.CloseKey();
    return {};
  } catch (const std::exception& raised) {
    return {SaveProblem(registry, registryFile, raised.what())};
  }
}

}  // namespace

SettingsResult LoadSettings(const std::filesystem::path& registryFile, ToolSettings& settings,
                            std::int32_t& LanguageIndex) {
  settings = ToolSettings{};
  LanguageIndex = 0;
  std::string problem;
  try {
    // Read access only: a key the user may not write still loads.
    StoredSettings stored(registryFile);
    problem = stored.Problem();
    ReadStoredSettings(stored, settings, LanguageIndex);
  } catch (const std::exception&) {
    // A value of the wrong type: the defaults stand from it on, and the file is sound.
  }
  return {problem};
}

bool LoadJournalSetting(const std::filesystem::path& registryFile) {
  try {
    StoredSettings stored(registryFile);
    return stored.ReadInteger("Journal", 1) != 0;
  } catch (const std::exception&) {
    return true;  // not a REG_DWORD: only a stored 0 turns it off
  }
}

SettingsResult SaveScanSettings(const std::filesystem::path& registryFile,
                                const ToolSettings& settings) {
  return SaveValues(registryFile, [&settings](Registry& registry) {
    // The stand-in writes the three in one replacement of its file: together or not at all.
    registry.WriteValues({{"ScanCommNo", settings.ScanCommNo},
                          {"ScanBaudRateNo", settings.ScanBaudRateNo},
                          {"ScanBaudRate", settings.ScanBaudRate}});
  });
}

SettingsResult SaveLanguageFlag(const std::filesystem::path& registryFile,
                                const ToolSettings& settings) {
  return SaveValues(registryFile, [&settings](Registry& registry) {
    registry.WriteString("LanguageFlag", settings.LanguageFlag);
  });
}

std::string SettingsWarning(SettingsStep step, const SettingsResult& result) {
  const char* what = step == SettingsStep::Load ? "the settings were not read, the defaults stand"
                                                : "the settings were not saved";
  return std::string("warning: ") + what + ": " + result.problem;
}

std::int32_t LineSettingIndex(std::int32_t ScanBaudRateNo) {
  const auto count = static_cast<std::int32_t>(LineSettingTable.size());
  return ScanBaudRateNo >= 0 && ScanBaudRateNo < count ? ScanBaudRateNo : kDefaultLineSettingIndex;
}

}  // namespace korvel
