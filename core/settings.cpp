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
      : user_(registryFile, RegistryAccess::Read), machine_(registryFile, RegistryAccess::Read) {
    user_.SetRootKey(RootKey::CurrentUser);
    userOpen_ = user_.OpenKey(SettingsKeyPath(), false);
    machine_.SetRootKey(RootKey::LocalMachine);
    machineOpen_ = machine_.OpenKey(SettingsKeyPath(), false);
  }

  // Why a key could not be opened although it may be there; empty when both opened or are
  // simply absent.
  std::string Problem() const {
    const std::string machine = ProblemOf(machineOpen_);
    return machine.empty() ? ProblemOf(userOpen_) : machine;
  }

  RegistryResult<std::int32_t> ReadInteger(const std::string& name, std::int32_t fallback) {
    Registry* holder = Holder(name);
    return holder != nullptr ? holder->ReadInteger(name) : fallback;
  }
  RegistryResult<std::string> ReadString(const std::string& name, const std::string& fallback) {
    Registry* holder = Holder(name);
    return holder != nullptr ? holder->ReadString(name) : fallback;
  }

 private:
  static std::string ProblemOf(const RegistryResult<void>& opened) {
    return opened || opened.error().kind == RegistryErrorKind::NotFound ? std::string()
                                                                        : opened.error().problem;
  }

  Registry* Holder(const std::string& name) {
    if (userOpen_ && user_.ValueExists(name)) {
      return &user_;
    }
    return machineOpen_ && machine_.ValueExists(name) ? &machine_ : nullptr;
  }

  Registry user_;
  Registry machine_;
  RegistryResult<void> userOpen_;
  RegistryResult<void> machineOpen_;
};

// Fills the fields in their stored order; a value of the wrong type leaves that field and
// every later one as it is.
void ReadStoredSettings(StoredSettings& stored, ToolSettings& settings,
                        std::int32_t& LanguageIndex) {
  const ToolSettings defaults;
  const RegistryResult<std::int32_t> commNo = stored.ReadInteger("ScanCommNo", defaults.ScanCommNo);
  if (!commNo) {
    return;
  }
  settings.ScanCommNo = *commNo;
  const RegistryResult<std::string> baudRate =
      stored.ReadString("ScanBaudRate", defaults.ScanBaudRate);
  if (!baudRate) {
    return;
  }
  settings.ScanBaudRate = *baudRate;
  const RegistryResult<std::int32_t> baudRateNo =
      stored.ReadInteger("ScanBaudRateNo", defaults.ScanBaudRateNo);
  if (!baudRateNo) {
    return;
  }
  settings.ScanBaudRateNo = *baudRateNo;
  const RegistryResult<std::string> flag = stored.ReadString("LanguageFlag", defaults.LanguageFlag);
  if (!flag) {
    return;
  }
  settings.LanguageFlag = *flag;
  LanguageIndex = LanguageOfFlag(settings.LanguageFlag).index;
}

// The key a save writes to, open: the user's key once there is one (loading prefers it),
// else the machine's where this user may write it, else the user's, created. The last try's
// failure when none can be had.
RegistryResult<void> OpenKeyForSaving(Registry& registry) {
  registry.SetRootKey(RootKey::CurrentUser);
  if (registry.OpenKey(SettingsKeyPath(), false)) {
    return {};
  }
  registry.SetRootKey(RootKey::LocalMachine);
  if (registry.OpenKey(SettingsKeyPath(), true)) {
    return {};
  }
  registry.SetRootKey(RootKey::CurrentUser);
  return registry.OpenKey(SettingsKeyPath(), true);
}

// One save: the key opened (created if need be), then `write`. A failed write keeps what was
// written before it, and the result says why.
template <typename Write>
SettingsResult SaveValues(const std::filesystem::path& registryFile, Write write) {
  Registry registry(registryFile, RegistryAccess::ReadWrite);
  RegistryResult<void> saved = OpenKeyForSaving(registry);
  if (saved) {
    saved = write(registry);
    registry.CloseKey();
  }
  if (!saved) {
    const std::string& problem = saved.error().problem;
    return Unexpected(SettingsError{
        problem.empty() ? registryFile.string() + ": the settings key cannot be opened" : problem});
  }
  return {};
}

}  // namespace

SettingsResult LoadSettings(const std::filesystem::path& registryFile, ToolSettings& settings,
                            std::int32_t& LanguageIndex) {
  settings = ToolSettings{};
  LanguageIndex = 0;
  // Read access only: a key the user may not write still loads. A value of the wrong type
  // leaves the defaults from it on, and the file is sound.
  StoredSettings stored(registryFile);
  ReadStoredSettings(stored, settings, LanguageIndex);
  if (std::string problem = stored.Problem(); !problem.empty()) {
    return Unexpected(SettingsError{std::move(problem)});
  }
  return {};
}

bool LoadJournalSetting(const std::filesystem::path& registryFile) {
  StoredSettings stored(registryFile);
  // Not a REG_DWORD: only a stored 0 turns it off.
  return stored.ReadInteger("Journal", 1).value_or(1) != 0;
}

SettingsResult SaveScanSettings(const std::filesystem::path& registryFile,
                                const ToolSettings& settings) {
  return SaveValues(registryFile, [&settings](Registry& registry) {
    // The stand-in writes the three in one replacement of its file: together or not at all.
    return registry.WriteValues({{"ScanCommNo", settings.ScanCommNo},
                                 {"ScanBaudRateNo", settings.ScanBaudRateNo},
                                 {"ScanBaudRate", settings.ScanBaudRate}});
  });
}

SettingsResult SaveLanguageFlag(const std::filesystem::path& registryFile,
                                const ToolSettings& settings) {
  return SaveValues(registryFile, [&settings](Registry& registry) {
    return registry.WriteString("LanguageFlag", settings.LanguageFlag);
  });
}

std::string SettingsWarning(SettingsStep step, const SettingsError& error) {
  const char* what = step == SettingsStep::Load ? "the settings were not read, the defaults stand"
                                                : "the settings were not saved";
  return std::string("warning: ") + what + ": " + error.problem;
}

std::int32_t LineSettingIndex(std::int32_t ScanBaudRateNo) {
  const auto count = static_cast<std::int32_t>(LineSettingTable.size());
  return ScanBaudRateNo >= 0 && ScanBaudRateNo < count ? ScanBaudRateNo : kDefaultLineSettingIndex;
}

}  // namespace korvel
