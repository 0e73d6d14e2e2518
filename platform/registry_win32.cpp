// The registry accessor on Windows: the system registry through its 8-bit (ANSI) calls,
// so texts come and go as the same bytes as everywhere else in the tool.
//
// The keys are opened in the 32-bit view (KEY_WOW64_32KEY): the tool was a 32-bit program,
// and on 64-bit Windows its values under HKEY_LOCAL_MACHINE\Software live in that view.
// Run without elevation since Windows Vista, that program had its writes there redirected
// to the user's VirtualStore; loading reads that copy first, as the system did for it.
#include "platform/registry.h"

namespace {

// The enumerators by this file's own names: <windows.h> makes their names macros.
constexpr korvel::RootKey kMachineRoot = korvel::RootKey::HKEY_LOCAL_MACHINE;
constexpr korvel::RegistryAccess kReadAccess = korvel::RegistryAccess::KEY_READ;

}  // namespace

// After the names above: from here on HKEY_LOCAL_MACHINE and KEY_READ are the system's.
#include <windows.h>

#include <string_view>

#include "platform/system_error.h"

namespace korvel {

namespace fs = std::filesystem;

namespace {

HKEY SystemRoot(RootKey root) {
  return root == kMachineRoot ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

REGSAM AccessMask(RegistryAccess access) {
  return (access == kReadAccess ? KEY_READ : KEY_ALL_ACCESS) | KEY_WOW64_32KEY;
}

HKEY KeyOf(std::uintptr_t handle) {
  return reinterpret_cast<HKEY>(handle);
}

// Where the system put a 32-bit program's writes under HKEY_LOCAL_MACHINE\Software\<rest>:
// HKEY_CURRENT_USER\<this>\WOW6432Node\<rest> (in the one view both programs share).
constexpr std::string_view kVirtualStore = "Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE";
constexpr std::string_view kSoftware = "Software\\";

// The user's VirtualStore copy of machine key `sub`, opened for reading; 0 when `sub` is
// not under Software or there is no copy.
std::uintptr_t OpenVirtualStoreCopy(const std::string& sub) {
  if (sub.size() <= kSoftware.size() ||
      ::_strnicmp(sub.c_str(), kSoftware.data(), kSoftware.size()) != 0) {
    return 0;
  }
  const std::string copy =
      std::string(kVirtualStore) + "\\WOW6432Node\\" + sub.substr(kSoftware.size());
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, copy.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
      ERROR_SUCCESS) {
    return 0;
  }
  return reinterpret_cast<std::uintptr_t>(key);
}

bool HasValue(std::uintptr_t key, const std::string& name) {
  return key != 0 && ::RegQueryValueExA(KeyOf(key), name.c_str(), nullptr, nullptr, nullptr,
                                        nullptr) == ERROR_SUCCESS;
}

// The VirtualStore copy when it holds the value, else the key itself; 0 when neither is open.
std::uintptr_t Holder(std::uintptr_t store, std::uintptr_t key, const std::string& name) {
  return HasValue(store, name) ? store : key;
}

// Path below the root key: "\A\B" counts from the root key, "A\B" from the open key
// (or the root key when none is open).
std::string SubKeyPath(const std::optional<std::string>& openKey, std::string_view path) {
  const bool absolute = path.starts_with('\\');
  if (absolute) {
    path.remove_prefix(1);
  }
  if (path.ends_with('\\')) {
    path.remove_suffix(1);
  }
  std::string full = absolute || !openKey ? std::string() : *openKey;
  if (!full.empty() && !path.empty()) {
    full += '\\';
  }
  return full.append(path);
}

// The one place a registry status becomes words.
std::string StatusText(LONG status) {
  return SystemErrorMessage(static_cast<int>(status));
}

ERegistryException Error(const std::string& what, const std::string& name, LONG status = 0) {
  return ERegistryException(what + " '" + name + "'" +
                            (status != 0 ? ": " + StatusText(status) : ""));
}

// "HKEY_CURRENT_USER\Software\...": where a failure happened, as regedit names it.
std::string KeyName(RootKey root, const std::string& sub) {
  return std::string(root == kMachineRoot ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER") +
         (sub.empty() ? "" : "\\" + sub);
}

// Type and bytes of a value; raises when it cannot be read.
std::pair<DWORD, std::string> QueryValue(HKEY key, const std::string& name) {
  DWORD type = REG_NONE;
  DWORD size = 0;
  LONG status = ::RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size);
  std::string data(size, '\0');
  if (status == ERROR_SUCCESS && size > 0) {
    status = ::RegQueryValueExA(key, name.c_str(), nullptr, &type,
                                reinterpret_cast<BYTE*>(data.data()), &size);
    data.resize(size);
  }
  if (status != ERROR_SUCCESS) {
    throw Error("Cannot read", name, status);
  }
  return {type, data};
}

std::string TextOf(const std::string& name, const std::pair<DWORD, std::string>& value) {
  if (value.first != REG_SZ && value.first != REG_EXPAND_SZ) {
    throw Error("Not a REG_SZ or REG_EXPAND_SZ value", name);
  }
  return value.second.substr(0, value.second.find('\0'));
}

LONG SetValue(HKEY key, const std::string& name, const RegistryWrite& write) {
  if (const auto* number = std::get_if<std::int32_t>(&write.value)) {
    const DWORD data = static_cast<DWORD>(*number);
    return ::RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                            sizeof data);
  }
  const std::string& text = std::get<std::string>(write.value);
  return ::RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
}

}  // namespace

fs::path DefaultRegistryFile() {
  return {};
}

std::optional<std::string> ReadRegistryString(const fs::path&, RootKey root,
                                              const std::string& keyPath, const std::string& name) {
  Registry registry({}, kReadAccess);
  registry.SetRootKey(root);
  try {
    if (registry.OpenKey(keyPath, false) && registry.ValueExists(name)) {
      return registry.ReadString(name);
    }
  } catch (const ERegistryException&) {
    // Not text: as good as no value.
  }
  return std::nullopt;
}

Registry::Registry(fs::path file, RegistryAccess access)
    : file_(std::move(file)), access_(access) {}

Registry::~Registry() {
  CloseKey();
}

void Registry::SetRootKey(RootKey root) {
  CloseKey();
  root_ = root;
}

bool Registry::OpenKey(const std::string& path, bool canCreate) {
  const std::string sub = SubKeyPath(openKey_, path);
  HKEY key = nullptr;
  const LONG status =
      canCreate
          ? ::RegCreateKeyExA(SystemRoot(root_), sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              AccessMask(access_), nullptr, &key, nullptr)
          : ::RegOpenKeyExA(SystemRoot(root_), sub.c_str(), 0, AccessMask(access_), &key);
  lastError_.clear();
  // Saving is left as it was: only reading sees the VirtualStore copy.
  const std::uintptr_t store =
      root_ == kMachineRoot && access_ == kReadAccess && !canCreate ? OpenVirtualStoreCopy(sub) : 0;
  if (status != ERROR_SUCCESS && store != 0) {
    CloseKey();
    storeHandle_ = store;
    openKey_ = sub;
    return true;
  }
  if (status != ERROR_SUCCESS) {
    // A key that is not there, when none was to be created, is no trouble: the defaults stand.
    const bool absent = status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
    if (canCreate || !absent) {
      lastError_ = KeyName(root_, sub) + ": " + StatusText(status);
    }
    return false;
  }
  CloseKey();
  keyHandle_ = reinterpret_cast<std::uintptr_t>(key);
  storeHandle_ = store;
  openKey_ = sub;
  return true;
}

bool Registry::ValueExists(const std::string& name) {
  return HasValue(storeHandle_, name) || HasValue(keyHandle_, name);
}

std::int32_t Registry::ReadInteger(const std::string& name) {
  const std::uintptr_t holder = Holder(storeHandle_, keyHandle_, name);
  if (holder == 0) {
    throw Error("No value", name);
  }
  const auto [type, data] = QueryValue(KeyOf(holder), name);
  if (type != REG_DWORD || data.size() != sizeof(DWORD)) {
    throw Error("Not a REG_DWORD value", name);
  }
  DWORD number = 0;
  data.copy(reinterpret_cast<char*>(&number), sizeof number);
  return static_cast<std::int32_t>(number);
}

std::string Registry::ReadString(const std::string& name) {
  const std::uintptr_t holder = Holder(storeHandle_, keyHandle_, name);
  if (holder == 0) {
    throw Error("No value", name);
  }
  return TextOf(name, QueryValue(KeyOf(holder), name));
}

void Registry::WriteInteger(const std::string& name, std::int32_t value) {
  WriteValues({{name, value}});
}

void Registry::WriteString(const std::string& name, const std::string& value) {
  WriteValues({{name, value}});
}

// One value after the other, in order: a failed write raises and leaves the later
// values unwritten, the earlier ones written.
void Registry::WriteValues(const std::vector<RegistryWrite>& values) {
  lastError_.clear();
  for (const RegistryWrite& write : values) {
    if (keyHandle_ == 0) {
      lastError_ = write.name + ": no key is open";
      throw Error("Cannot write", write.name);
    }
    const LONG status = SetValue(KeyOf(keyHandle_), write.name, write);
    if (status != ERROR_SUCCESS) {
      lastError_ = KeyName(root_, *openKey_) + "\\" + write.name + ": " + StatusText(status);
      throw Error("Cannot write", write.name, status);
    }
  }
}

void Registry::CloseKey() {
  for (const std::uintptr_t handle : {keyHandle_, storeHandle_}) {
    if (handle != 0) {
      ::RegCloseKey(KeyOf(handle));
    }
  }
  keyHandle_ = 0;
  storeHandle_ = 0;
  openKey_.reset();
}

}  // namespace korvel
