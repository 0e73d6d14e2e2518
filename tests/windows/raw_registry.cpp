/*
 * Reads and writes the settings key straight through the Win32 registry calls, so tests can plant
 * odd types and bytes and see exactly what was stored. A Hive fixes root, path and registry view
 * together, and the functions that touch the registry open a Key for it and close it before they
 * return. The permissions set on the machine's key outlive the call: MakeMachineKeyReadOnly stays
 * in force until MakeMachineKeyWritable undoes it.
 */
#include "tests/windows/raw_registry.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <sddl.h>

namespace korvel::test {

namespace {

constexpr const char* kSettingsKey = "Software\\VORDA\\KORVEL_Tools";
constexpr const char* kVirtualStoreKey =
    "Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\WOW6432Node\\VORDA\\KORVEL_Tools";

// The VirtualStore copy lies in the user's hive, so it shares a root with User and differs in path
// and view.
HKEY RootOf(Hive hive) {
  return hive == Hive::Machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

const char* PathOf(Hive hive) {
  return hive == Hive::VirtualStore ? kVirtualStoreKey : kSettingsKey;
}

// The VirtualStore path names the 32-bit view itself, in the one view both kinds share.
REGSAM ViewOf(Hive hive) {
  return hive == Hive::VirtualStore ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
}

// The key, created when missing, closed when the holder goes.
class Key {
 public:
  Key(Hive hive, REGSAM access, bool create) {
    const REGSAM sam = access | ViewOf(hive);
    const LONG status = create ? ::RegCreateKeyExA(RootOf(hive), PathOf(hive), 0, nullptr, 0, sam,
                                                   nullptr, &key_, nullptr)
                               : ::RegOpenKeyExA(RootOf(hive), PathOf(hive), 0, sam, &key_);
    if (status != ERROR_SUCCESS) {
      // Null marks failure: RawValue turns it into nullopt, and the destructor has nothing to
      // close.
      key_ = nullptr;
    }
  }
  ~Key() {
    if (key_ != nullptr) {
      ::RegCloseKey(key_);
    }
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

bool SetDacl(const char* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor,
                                                             nullptr) == FALSE) {
    return false;
  }
  // Asks for WRITE_DAC alone, because the read-only DACL still grants that; asking for full access
  // here would keep MakeMachineKeyWritable from undoing it. A missing key is created.
  const Key key(Hive::Machine, WRITE_DAC, true);
  const bool set = key.get() != nullptr && ::RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION,
                                                               descriptor) == ERROR_SUCCESS;
  ::LocalFree(descriptor);
  return set;
}

}  // namespace

void SetRawValue(Hive hive, const std::string& name, std::uint32_t type, const std::string& data) {
  const Key key(hive, KEY_ALL_ACCESS, true);
  ::RegSetValueExA(key.get(), name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                   static_cast<DWORD>(data.size()));
}

std::optional<std::pair<std::uint32_t, std::string>> RawValue(Hive hive, const std::string& name) {
  const Key key(hive, KEY_READ, false);
  DWORD type = 0;
  DWORD size = 0;
  if (key.get() == nullptr || ::RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, nullptr,
                                                 &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The first query gave the size in bytes as stored, any terminating zero included: "COM3" with
  // its zero is 5.
  std::string data(size, '\0');
  ::RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                     &size);
  data.resize(size);
  return std::make_pair(static_cast<std::uint32_t>(type), data);
}

bool SettingsKeyExists(Hive hive) {
  return Key(hive, KEY_READ, false).get() != nullptr;
}

std::string DwordBytes(std::uint32_t value) {
  // The bytes in memory order, low byte first on Windows: 12 gives 0C 00 00 00.
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

bool MakeMachineKeyReadOnly() {
  // Everyone: read, change the permissions back, delete; nothing else.
  if (!SetDacl("D:P(A;;KRWDSD;;;WD)")) {
    return false;
  }
  // Tests the effect, not the call: SetDacl has made sure the key exists, so a refused open for
  // full access means the permissions are enforced.
  return Key(Hive::Machine, KEY_ALL_ACCESS, false).get() == nullptr;
}

void MakeMachineKeyWritable() {
  SetDacl("D:P(A;;KA;;;WD)");
}

}  // namespace korvel::test
