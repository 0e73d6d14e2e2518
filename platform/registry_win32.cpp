// The registry accessor on Windows: the system registry through its 8-bit (ANSI) calls,
// so texts come and go as the same bytes as everywhere else in the tool.
//
// The keys are opened in the 32-bit view (KEY_WOW64_32KEY): the tool was a 32-bit program,
// and on 64-bit Windows its values under HKEY_LOCAL_MACHINE\Software live in that view.
// Run without elevation since Windows Vista, that program had its writes there redirected
// to the user's VirtualStore; loading reads that copy first, as the system did for it.
#include "platform/registry.h"

#include <windows.h>

#include <string_view>

#include "platform/system_error.h"

namespace korvel {

namespace fs = std::filesystem;

namespace {

HKEY SystemRoot(RootKey root) {
  return root == RootKey::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

REGSAM AccessMask(RegistryAccess access) {
  return (access == RegistryAccess::Read ? KEY_READ : KEY_ALL_ACCESS) | KEY_WOW64_32KEY;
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

Unexpected<RegistryError> Error(RegistryErrorKind kind, const std::string& what,
                                const std::string& name) {
  return Unexpected(RegistryError{kind, what + " '" + name + "'"});
}

// "HKEY_CURRENT_USER\Software\...": where a failure happened, as regedit names it.
std::string KeyName(RootKey root, const std::string& sub) {
  return std::string(root == RootKey::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER") +
         (sub.empty() ? "" : "\\" + sub);
}

// The one place a registry status becomes an error: "<where>: <the system's words>".
Unexpected<RegistryError> StatusError(const std::string& where, LONG status) {
  const bool absent = status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
  return Unexpected(RegistryError{absent ? RegistryErrorKind::NotFound : RegistryErrorKind::Failed,
                                  where + ": " + SystemErrorMessage(static_cast<int>(status))});
}

// Type and bytes of a value, or why they cannot be read.
RegistryResult<std::pair<DWORD, std::string>> QueryValue(HKEY key, const std::string& name) {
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
    return StatusError("Cannot read '" + name + "'", status);
  }
  return std::pair<DWORD, std::string>(type, std::move(data));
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
  Registry registry({}, RegistryAccess::Read);
  registry.SetRootKey(root);
  if (!registry.OpenKey(keyPath, false) || !registry.ValueExists(name)) {
    return std::nullopt;
  }
  // A value that is not text is as good as no value.
  RegistryResult<std::string> text = registry.ReadString(name);
  return text ? std::optional<std::string>(std::move(text).value()) : std::nullopt;
}

RegistryResult<void> Registry::OpenKey(const std::string& path, bool canCreate) {
  const std::string sub = SubKeyPath(openKey_, path);
  HKEY key = nullptr;
  const LONG status =
      canCreate
          ? ::RegCreateKeyExA(SystemRoot(root_), sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              AccessMask(access_), nullptr, &key, nullptr)
          : ::RegOpenKeyExA(SystemRoot(root_), sub.c_str(), 0, AccessMask(access_), &key);
  // Saving is left as it was: only reading sees the VirtualStore copy.
  const bool seesStore =
      root_ == RootKey::LocalMachine && access_ == RegistryAccess::Read && !canCreate;
  const std::uintptr_t store = seesStore ? OpenVirtualStoreCopy(sub) : 0;
  if (status != ERROR_SUCCESS && store == 0) {
    // A key that is not there, when none was to be created, is no trouble: the defaults stand.
    RegistryError error = StatusError(KeyName(root_, sub), status).error();
    if (canCreate)
      error.kind = RegistryErrorKind::Failed;
    return Unexpected(std::move(error));
  }
  CloseKey();
  keyHandle_ = status == ERROR_SUCCESS ? reinterpret_cast<std::uintptr_t>(key) : 0;
  storeHandle_ = store;
  openKey_ = sub;
  return {};
}

bool Registry::ValueExists(const std::string& name) {
  return HasValue(storeHandle_, name) || HasValue(keyHandle_, name);
}

RegistryResult<std::int32_t> Registry::ReadInteger(const std::string& name) {
  const std::uintptr_t holder = Holder(storeHandle_, keyHandle_, name);
  if (holder == 0) {
    return Error(RegistryErrorKind::NotFound, "No value", name);
  }
  const auto value = QueryValue(KeyOf(holder), name);
  if (!value) {
    return Unexpected(value.error());
  }
  const auto& [type, data] = *value;
  if (type != REG_DWORD || data.size() != sizeof(DWORD)) {
    return Error(RegistryErrorKind::WrongType, "Not a REG_DWORD value", name);
  }
  DWORD number = 0;
  data.copy(reinterpret_cast<char*>(&number), sizeof number);
  return static_cast<std::int32_t>(number);
}

RegistryResult<std::string> Registry::ReadString(const std::string& name) {
  const std::uintptr_t holder = Holder(storeHandle_, keyHandle_, name);
  if (holder == 0) {
    return Error(RegistryErrorKind::NotFound, "No value", name);
  }
  const auto value = QueryValue(KeyOf(holder), name);
  if (!value) {
    return Unexpected(value.error());
  }
  const auto& [type, data] = *value;
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    return Error(RegistryErrorKind::WrongType, "Not a REG_SZ or REG_EXPAND_SZ value", name);
  }
  return data.substr(0, data.find('\0'));
}

// One value after the other, in order: a failed write leaves the later values unwritten, the
// earlier ones written.
RegistryResult<void> Registry::WriteValues(const std::vector<RegistryWrite>& values) {
  for (const RegistryWrite& write : values) {
    if (access_ != RegistryAccess::ReadWrite) {
      return Error(RegistryErrorKind::ReadOnly, "Opened for reading only; cannot write",
                   write.name);
    }
    if (keyHandle_ == 0) {
      return Unexpected(RegistryError{RegistryErrorKind::Failed, write.name + ": no key is open"});
    }
    const LONG status = SetValue(KeyOf(keyHandle_), write.name, write);
    if (status != ERROR_SUCCESS) {
      return StatusError(KeyName(root_, *openKey_) + "\\" + write.name, status);
    }
  }
  return {};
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
